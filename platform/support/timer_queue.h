#pragma once
// The timers an event loop has armed, ordered by when they fall due. Timers due at the same tick
// fire in the order they were armed. Not thread-safe: it belongs to the thread that runs the loop.

#include <cstdint>
#include <functional>
#include <map>

#include "platform/event_loop.h"

namespace qor {

class TimerQueue {
public:
    TimerQueue() = default;
    // Leaves no timer pointing at a queue that is gone.
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // Arms `timer` to fall due at `due`, replacing any earlier arming.
    void schedule(Timer& timer, std::uint64_t due);
    void unschedule(Timer& timer);

    // When `timer` falls due next; UINT64_MAX when it is not armed.
    std::uint64_t due_of(const Timer& timer) const;
    // The earliest due tick of all; UINT64_MAX when nothing is armed.
    std::uint64_t next_due() const;
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }

    // Fires the earliest timer if it is due at or before `limit`; false when none is.
    // `now_at_firing(due)` gives the clock as the timer fires; the timer is armed again one
    // interval from then before its handler runs, so a handler that pumps sees it come due again.
    bool fire_one_due(std::uint64_t limit,
                      const std::function<std::uint64_t(std::uint64_t due)>& now_at_firing);

private:
    struct Key {
        std::uint64_t due;
        std::uint64_t seq;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };

    std::uint64_t seq_ = 0;
    std::map<Key, Timer*> queue_;
    std::map<const Timer*, Key> index_;
};

}  // namespace qor
