#pragma once
// The window thread's event loop as the core sees it. Everything the client does runs on this
// thread: handlers, timers and every blocking wait. Worker threads hand results back with post().

#include <cstdint>
#include <functional>

namespace qor {

class Timer;

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs whatever is due now (posted work, due timers, window events) and returns.
    // Handlers run from here may themselves pump again: timers can fire re-entrantly.
    virtual void process_pending() = 0;

    // Blocks until an event may be due or until `tick` (a tick_count() value), whichever is
    // first. Never runs handlers itself.
    virtual void wait_for_events(std::uint64_t tick) = 0;

    // Milliseconds since an arbitrary start, monotonic.
    virtual std::uint64_t tick_count() const = 0;

    // True once the application has begun to quit; long waits stop early.
    virtual bool terminating() const = 0;

    // Queues `fn` to run on the window thread. Safe to call from any thread.
    virtual void post(std::function<void()> fn) = 0;

    // Local wall clock as milliseconds since the Unix epoch (entry names and connect times
    // are made from it, so tests need to control it too).
    virtual std::int64_t wall_clock_ms() const = 0;

protected:
    friend class Timer;
    // Called by Timer whenever its enabled state or interval changes.
    virtual void timer_changed(Timer& timer) = 0;
    virtual void timer_destroyed(Timer& timer) = 0;
};

// A window timer: an interval, an enabled flag and a tick handler. Created disabled, like the
// timers of the windows. Enabling (or changing the interval of an enabled timer) restarts the
// countdown from now.
class Timer {
public:
    Timer(EventLoop& loop, int interval_ms, std::function<void()> on_tick = {});
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void set_enabled(bool enabled);
    bool enabled() const { return enabled_; }
    void set_interval(int interval_ms);
    int interval() const { return interval_ms_; }
    void set_on_tick(std::function<void()> on_tick) { on_tick_ = std::move(on_tick); }

    // Called by the event loop implementation when the timer is due.
    void fire();

    // Opaque slot an event loop implementation may use to keep its own bookkeeping.
    void* loop_data = nullptr;

private:
    EventLoop& loop_;
    int interval_ms_;
    bool enabled_ = false;
    std::function<void()> on_tick_;
};

}  // namespace qor
