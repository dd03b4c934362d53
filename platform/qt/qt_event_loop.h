#pragma once
// The window thread's event loop on Qt: window timers are QTimers, pumping is processEvents, and
// work posted from other threads arrives as queued calls.

#include <QObject>
#include <atomic>
#include <chrono>

#include "platform/event_loop.h"

namespace qor::qt {

class QtEventLoop : public EventLoop {
public:
    // Needs a QCoreApplication (or QApplication) to exist already.
    QtEventLoop();
    ~QtEventLoop() override;

    void process_pending() override;
    void wait_for_events(std::uint64_t tick) override;
    std::uint64_t tick_count() const override;
    bool terminating() const override;
    void post(std::function<void()> fn) override;
    std::int64_t wall_clock_ms() const override;

    // Asks the application to quit; waits in progress end early from now on.
    void quit();

protected:
    void timer_changed(Timer& timer) override;
    void timer_destroyed(Timer& timer) override;

private:
    QObject context_;  // receiver of posted calls; lives on the window thread
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<bool> quitting_{false};
};

}  // namespace qor::qt
