#pragma once
// The window thread's event loop for programs without a window toolkit (qorctl and its test
// mode): timers on the monotonic clock, work posted from other threads, and a quit flag that
// SIGINT, SIGTERM and SIGHUP may raise. Timers belong to the thread that runs the loop; only
// post() and request_quit() may be called from elsewhere.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/event_loop.h"
#include "platform/support/posted_work.h"
#include "platform/support/timer_queue.h"

namespace qor::linux_impl {

class RealtimeEventLoop : public EventLoop {
public:
    RealtimeEventLoop();
    ~RealtimeEventLoop() override;
    RealtimeEventLoop(const RealtimeEventLoop&) = delete;
    RealtimeEventLoop& operator=(const RealtimeEventLoop&) = delete;

    // --- EventLoop
    void process_pending() override;
    void wait_for_events(std::uint64_t tick) override;
    std::uint64_t tick_count() const override;
    bool terminating() const override { return terminating_.load(); }
    void post(std::function<void()> fn) override;
    std::int64_t wall_clock_ms() const override;

    // Starts quitting: terminating() turns true and a blocked wait returns. Any thread.
    void request_quit();

    // Pumps events until `done()` holds or the loop is quitting.
    void run_until(const std::function<bool()>& done);
    // The same, but gives up at `deadline` (a tick_count() value) even when nothing is armed or
    // posted: a wait that only the clock can end (a done() that reads the time) would otherwise
    // sleep until the next event, which may never come. Returns what done() said last.
    bool run_until(const std::function<bool()>& done, std::uint64_t deadline);

    // SIGINT, SIGTERM and SIGHUP raise request_quit() instead of killing the process, so a dial
    // in progress can still be hung up. Call before other threads start: it blocks them in
    // the calling thread, which new threads inherit, and a watcher thread takes them.
    void quit_on_signals();

protected:
    void timer_changed(Timer& timer) override;
    void timer_destroyed(Timer& timer) override;

private:
    bool fire_one_due(std::uint64_t limit);
    void watch_signals();

    TimerQueue timers_;

    // A blocked wait sleeps in the posted-work queue, which a post or a quit request wakes.
    PostedWork posted_;
    std::atomic<bool> terminating_{false};

    std::atomic<bool> stop_signal_watch_{false};
    std::thread signal_watch_;
};

}  // namespace qor::linux_impl
