#include "sim/virtual_event_loop.h"

#include <algorithm>

namespace qor::sim {

VirtualEventLoop::VirtualEventLoop(std::int64_t wall_start_ms) : wall_start_ms_(wall_start_ms) {}

VirtualEventLoop::~VirtualEventLoop() = default;

void VirtualEventLoop::post(std::function<void()> fn) {
    posted_.post(std::move(fn));
}

void VirtualEventLoop::run_posted_until_idle() {
    while (posted_.run_pending() > 0) {
    }
}

void VirtualEventLoop::timer_changed(Timer& timer) {
    if (timer.enabled() && timer.interval() > 0) {
        timers_.schedule(timer, now_ + static_cast<std::uint64_t>(timer.interval()));
    } else {
        timers_.unschedule(timer);
    }
}

void VirtualEventLoop::timer_destroyed(Timer& timer) {
    timers_.unschedule(timer);
}

bool VirtualEventLoop::fire_one_due(std::uint64_t limit) {
    // The clock jumps to the timer's due tick, never back.
    return timers_.fire_one_due(limit, [this](std::uint64_t due) {
        now_ = std::max(now_, due);
        return now_;
    });
}

void VirtualEventLoop::process_pending() {
    // One round of posted work, as on the window thread: what a handler posts waits for the next
    // pass, so a handler that keeps posting cannot hold up a pumping loop.
    pump([this] { posted_.run_pending(); });
}

void VirtualEventLoop::run_until_idle() {
    pump([this] { run_posted_until_idle(); });
}

void VirtualEventLoop::pump(const std::function<void()>& run_posted) {
    run_posted();
    // Fire only what is due at this instant; one pass, so a pumping loop always returns.
    const std::uint64_t limit = now_;
    std::size_t budget = timers_.size();
    while (budget-- > 0 && fire_one_due(limit)) {
        run_posted();
    }
}

void VirtualEventLoop::wait_for_events(std::uint64_t tick) {
    if (!posted_.empty()) {
        return;
    }
    now_ = std::max(now_, std::min(tick, timers_.next_due()));
}

void VirtualEventLoop::advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    for (;;) {
        run_posted_until_idle();
        if (!fire_one_due(target)) {
            break;
        }
    }
    run_posted_until_idle();
    now_ = std::max(now_, target);
}

}  // namespace qor::sim
