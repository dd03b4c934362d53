#pragma once
// Work other threads hand to the window thread. Any thread may post; only the loop's thread runs
// the work, one round at a time: a round runs what was posted before it began, in post order, so a
// handler that posts again (or keeps re-posting itself) cannot keep the loop from its timers.
// A loop that sleeps between rounds sleeps here, on the queue's own lock, so a post never slips
// in between its "nothing to do" check and its sleep.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace qor {

class PostedWork {
public:
    PostedWork() = default;
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    // Queues `fn` and wakes a wait_for_work(). Any thread. An empty function is dropped: it has
    // nothing to run and would only throw on the loop's thread.
    void post(std::function<void()> fn);

    // Runs, in order, the work posted before this call began; returns how many ran. A handler
    // may pump again (run_pending re-entrantly): the inner round takes over the rest of this
    // round, and this one stops where the inner one left off. Should a handler throw, the work
    // behind it stays queued for the next round.
    std::size_t run_pending();

    // True when no work is waiting. Any thread.
    bool empty() const;

    // Blocks until work is posted, `interrupted()` holds or `timeout` has passed; false when
    // the time ran out. `interrupted` is checked under the queue's lock: whoever makes it true
    // calls wake_waiters() afterwards and the change cannot be missed.
    bool wait_for_work(std::chrono::milliseconds timeout,
                       const std::function<bool()>& interrupted = {});

    // Makes every wait_for_work() check its condition again. Any thread.
    void wake_waiters();

private:
    struct Item {
        std::uint64_t seq;
        std::function<void()> fn;
    };

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Item> queue_;
    std::uint64_t next_seq_ = 0;
};

}  // namespace qor
