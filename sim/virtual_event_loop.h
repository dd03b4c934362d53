#pragma once
// A deterministic event loop on a virtual clock. Tests say "advance 14 s" and every timer due in
// that span fires in order, re-entrantly where a handler waits, exactly as on the window thread.
// No test sleeps for real.

#include <cstdint>
#include <functional>

#include "platform/event_loop.h"
#include "platform/support/posted_work.h"
#include "platform/support/timer_queue.h"

namespace qor::sim {

class VirtualEventLoop : public EventLoop {
public:
    // `wall_start_ms`: wall clock at tick 0 (ms since the Unix epoch, local time).
    explicit VirtualEventLoop(std::int64_t wall_start_ms = 1709629623045LL);
    ~VirtualEventLoop() override;

    // --- EventLoop
    void process_pending() override;
    void wait_for_events(std::uint64_t tick) override;
    std::uint64_t tick_count() const override { return now_; }
    bool terminating() const override { return terminating_; }
    void post(std::function<void()> fn) override;
    std::int64_t wall_clock_ms() const override {
        return wall_start_ms_ + static_cast<std::int64_t>(now_);
    }

    // --- test controls
    // Moves the clock forward by `ms`, firing every timer that falls due on the way, in order.
    // Posted work, including work it posts in turn, all runs before the clock moves on.
    // Handlers that wait may carry the clock past the target; it never goes back.
    void advance(std::uint64_t ms);
    // Moves the clock without firing anything (to pin an order in a test).
    void move_clock_only(std::uint64_t ms) { now_ += ms; }
    // Runs posted work and the timers due now, without moving the clock. Unlike
    // process_pending(), work that posted work posts runs too, until none is left.
    void run_until_idle();
    void set_terminating(bool t) { terminating_ = t; }
    void set_wall_clock(std::int64_t wall_ms) {
        wall_start_ms_ = wall_ms - static_cast<std::int64_t>(now_);
    }
    // When was `timer` due next (nullopt-like: UINT64_MAX when not scheduled).
    std::uint64_t due_of(const Timer& timer) const { return timers_.due_of(timer); }

    // Called whenever an idle wait would otherwise block forever with nothing scheduled
    // (a wait_pumping with no timers): the clock simply moves to the deadline.

protected:
    void timer_changed(Timer& timer) override;
    void timer_destroyed(Timer& timer) override;

private:
    // Posted work, then the timers due now, with `run_posted` after each.
    void pump(const std::function<void()>& run_posted);
    void run_posted_until_idle();
    bool fire_one_due(std::uint64_t limit);

    std::uint64_t now_ = 0;
    std::int64_t wall_start_ms_;
    bool terminating_ = false;
    TimerQueue timers_;
    PostedWork posted_;
};

}  // namespace qor::sim
