#pragma once
// The window thread's event loop on Qt: window timers are QTimers, pumping is processEvents, and
// work posted from other threads arrives as queued calls.

#include <QObject>
#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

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

    // While held (calls nest), window timers that come due and posted work are kept back, as
    // they would be behind a request that blocks the window thread; windows still paint. On
    // the last release each timer that came due fires once and the kept work runs, in order,
    // from the event loop rather than inside the caller.
    void hold_handlers();
    void release_handlers();
    bool handlers_held() const { return held_ > 0; }

protected:
    void timer_changed(Timer& timer) override;
    void timer_destroyed(Timer& timer) override;

private:
    QObject context_;  // receiver of posted calls; lives on the window thread
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::atomic<bool> quitting_{false};
    int held_ = 0;
    std::vector<Timer*> due_;
    std::deque<std::function<void()>> kept_;
    void on_timeout(Timer& timer);
    void run_kept_back();
};

}  // namespace qor::qt
