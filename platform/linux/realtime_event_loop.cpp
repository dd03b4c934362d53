#include "platform/linux/realtime_event_loop.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace qor::linux_impl {

namespace {

std::uint64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

RealtimeEventLoop::RealtimeEventLoop() = default;

RealtimeEventLoop::~RealtimeEventLoop() {
    if (signal_watch_.joinable()) {
        stop_signal_watch_ = true;
        signal_watch_.join();
    }
}

std::uint64_t RealtimeEventLoop::tick_count() const {
    return monotonic_ms();
}

std::int64_t RealtimeEventLoop::wall_clock_ms() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // Local time, as the entry names and connect times are read by a person in their zone.
    return (static_cast<std::int64_t>(ts.tv_sec) + local.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000;
}

void RealtimeEventLoop::post(std::function<void()> fn) {
    posted_.post(std::move(fn));
}

void RealtimeEventLoop::request_quit() {
    terminating_ = true;
    posted_.wake_waiters();
}

void RealtimeEventLoop::timer_changed(Timer& timer) {
    if (timer.enabled() && timer.interval() > 0) {
        timers_.schedule(timer, tick_count() + static_cast<std::uint64_t>(timer.interval()));
    } else {
        timers_.unschedule(timer);
    }
}

void RealtimeEventLoop::timer_destroyed(Timer& timer) {
    timers_.unschedule(timer);
}

bool RealtimeEventLoop::fire_one_due(std::uint64_t limit) {
    // Counted from now, not from when it was due: a late window timer does not catch up with a
    // burst of ticks.
    return timers_.fire_one_due(limit, [this](std::uint64_t) { return tick_count(); });
}

void RealtimeEventLoop::process_pending() {
    // One round of posted work and one pass over the timers due at this instant, so a pumping
    // loop always gets control back, even from a handler that keeps posting.
    posted_.run_pending();
    const std::uint64_t limit = tick_count();
    std::size_t budget = timers_.size();
    while (budget-- > 0 && fire_one_due(limit)) {
        posted_.run_pending();
    }
}

void RealtimeEventLoop::wait_for_events(std::uint64_t tick) {
    const std::uint64_t until = std::min(tick, timers_.next_due());
    const std::uint64_t now = tick_count();
    if (until <= now) {
        return;
    }
    // A far tick (UINT64_MAX: "until something happens") must not overflow the clock's type.
    const auto span = std::chrono::milliseconds(
        std::min<std::uint64_t>(until - now, std::uint64_t{24} * 3600 * 1000));
    posted_.wait_for_work(span, [this] { return terminating_.load(); });
}

void RealtimeEventLoop::run_until(const std::function<bool()>& done) {
    for (;;) {
        process_pending();
        if (done() || terminating()) {
            return;
        }
        wait_for_events(std::numeric_limits<std::uint64_t>::max());
    }
}

bool RealtimeEventLoop::run_until(const std::function<bool()>& done, std::uint64_t deadline) {
    for (;;) {
        process_pending();
        if (done()) {
            return true;
        }
        if (terminating() || tick_count() >= deadline) {
            return false;
        }
        wait_for_events(deadline);
    }
}

void RealtimeEventLoop::quit_on_signals() {
    if (signal_watch_.joinable()) {
        return;
    }
    const sigset_t set = quit_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal_watch_ = std::thread([this] { watch_signals(); });
}

void RealtimeEventLoop::watch_signals() {
    const sigset_t set = quit_signals();
    // A bounded wait, so the destructor can end this thread without a signal of its own.
    const timespec slice{0, 200 * 1000 * 1000};
    while (!stop_signal_watch_) {
        if (sigtimedwait(&set, nullptr, &slice) > 0) {
            request_quit();
        }
    }
}

}  // namespace qor::linux_impl
