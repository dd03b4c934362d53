#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

namespace qor::qt {

QtEventLoop::QtEventLoop() {
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &context_,
                     [this] { quitting_ = true; });
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::process_pending() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::wait_for_events(std::uint64_t tick) {
    const auto now = tick_count();
    if (tick <= now || terminating()) {
        return;
    }
    // Blocks in the event dispatcher until something arrives; the wake-up timer guarantees that
    // "something" happens no later than the deadline.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(static_cast<int>(std::min<std::uint64_t>(tick - now, 24u * 3600u * 1000u)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::uint64_t QtEventLoop::tick_count() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
}

bool QtEventLoop::terminating() const {
    return quitting_ || QCoreApplication::closingDown();
}

void QtEventLoop::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        &context_,
        [this, fn = std::move(fn)]() mutable {
            if (held_ > 0) {
                kept_.push_back(std::move(fn));
                return;
            }
            fn();
        },
        Qt::QueuedConnection);
}

void QtEventLoop::on_timeout(Timer& timer) {
    if (held_ > 0) {
        // A window thread that is busy sees one due tick per timer, however long it was busy.
        if (std::find(due_.begin(), due_.end(), &timer) == due_.end()) {
            due_.push_back(&timer);
        }
        return;
    }
    timer.fire();
}

void QtEventLoop::hold_handlers() {
    ++held_;
}

void QtEventLoop::release_handlers() {
    if (held_ == 0 || --held_ > 0) {
        return;
    }
    if (!due_.empty() || !kept_.empty()) {
        QMetaObject::invokeMethod(
            &context_, [this] { run_kept_back(); }, Qt::QueuedConnection);
    }
}

void QtEventLoop::run_kept_back() {
    // A new hold may have begun before this ran; what is kept then waits for its release.
    while (held_ == 0 && !due_.empty()) {
        Timer* timer = due_.front();
        due_.erase(due_.begin());
        if (timer->enabled()) {
            timer->fire();
        }
    }
    while (held_ == 0 && !kept_.empty()) {
        auto fn = std::move(kept_.front());
        kept_.pop_front();
        fn();
    }
}

std::int64_t QtEventLoop::wall_clock_ms() const {
    const auto now = QDateTime::currentDateTime();
    return now.toMSecsSinceEpoch() + static_cast<std::int64_t>(now.offsetFromUtc()) * 1000;
}

void QtEventLoop::quit() {
    quitting_ = true;
    QCoreApplication::quit();
}

void QtEventLoop::timer_changed(Timer& timer) {
    auto* qtimer = static_cast<QTimer*>(timer.loop_data);
    if (!qtimer) {
        qtimer = new QTimer(&context_);
        QObject::connect(qtimer, &QTimer::timeout, &context_,
                         [this, &timer] { on_timeout(timer); });
        timer.loop_data = qtimer;
    }
    if (timer.enabled() && timer.interval() > 0) {
        qtimer->start(timer.interval());
    } else {
        qtimer->stop();
    }
}

void QtEventLoop::timer_destroyed(Timer& timer) {
    due_.erase(std::remove(due_.begin(), due_.end(), &timer), due_.end());
    auto* qtimer = static_cast<QTimer*>(timer.loop_data);
    if (!qtimer) {
        return;
    }
    // The owner may be destroyed from inside its own tick: let Qt finish the emission first.
    qtimer->stop();
    QObject::disconnect(qtimer, nullptr, nullptr, nullptr);
    qtimer->deleteLater();
    timer.loop_data = nullptr;
}

}  // namespace qor::qt
