#include "platform/event_loop.h"

namespace qor {

Timer::Timer(EventLoop& loop, int interval_ms, std::function<void()> on_tick)
    : loop_(loop), interval_ms_(interval_ms), on_tick_(std::move(on_tick)) {}

Timer::~Timer() {
    loop_.timer_destroyed(*this);
}

void Timer::set_enabled(bool enabled) {
    // Re-enabling an enabled timer does not restart it, as with the window timers.
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    loop_.timer_changed(*this);
}

void Timer::set_interval(int interval_ms) {
    if (interval_ms == interval_ms_) {
        return;
    }
    interval_ms_ = interval_ms;
    if (enabled_) {
        loop_.timer_changed(*this);
    }
}

void Timer::fire() {
    if (!enabled_ || !on_tick_) {
        return;
    }
    // Copy: the handler may replace itself or destroy the owner's state.
    auto handler = on_tick_;
    handler();
}

}  // namespace qor
