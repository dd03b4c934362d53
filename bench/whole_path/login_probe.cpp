// Loaded into the real client process (LD_PRELOAD) by scripts/bench-client.sh, so that the
// program measured is the one users run, with its own main, libraries and windows. Once Qt has
// started, it watches the window thread's events and:
//   - at the login window's first paint notes the start time (from launch);
//   - half a second later, the shortest pause a person takes before acting on a new window,
//     types the user name and password into the login window's boxes as keys and clicks the
//     login button; the clock starts at the click;
//   - stops it when the main window has painted its tree with every expected line
//     (QOR_BENCH_LINES), leaving out the one-second pause of the main window's first show,
//     which is a wait, not work: from the click to the main window's first paint, plus from
//     the end of that pause to the filled tree's paint;
//   - gives the client the same settling second as the bare window, prints its resident
//     memory and ends the process.
// With QOR_BENCH_STOP_AT_LOGIN set it ends the process at the login window's first paint, so
// that a profiler or `perf stat` sees the start alone.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "launch_clock.h"

namespace {

using qor::bench::wall_ms;

constexpr int kFirstShowPauseMs = 1000;
constexpr int kPersonsPauseMs = 500;
constexpr int kSettleMs = 1000;
constexpr int kGiveUpMs = 60000;

void finish(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

QWidget* top_level(const char* name) {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            return widget;
        }
    }
    return nullptr;
}

void type_into(QLineEdit* edit, const QString& value) {
    for (const QChar c : value) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

class LoginProbe : public QObject {
public:
    LoginProbe() : expected_rows_(std::atoi(qgetenv("QOR_BENCH_LINES").constData())) {
        QTimer::singleShot(kGiveUpMs, this, [] {
            std::printf("error=no filled tree within %d ms\n", kGiveUpMs);
            finish(1);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            on_paint(watched);
        } else if (event->type() == QEvent::Timer && main_painted_ms_ > 0 && pause_end_ms_ < 0) {
            // The first one-second timer to fire after the main window is up ends its first-show
            // pause; any earlier one would only count more against the client.
            if (auto* timer = qobject_cast<QTimer*>(watched);
                timer && timer->interval() == kFirstShowPauseMs) {
                pause_end_ms_ = wall_ms();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void on_paint(QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            return;
        }
        const QString window = widget->window()->objectName();
        if (window == QLatin1String("frmlogin") && start_ms_ < 0) {
            start_ms_ = qor::bench::ms_since_launch();
            if (qEnvironmentVariableIsSet("QOR_BENCH_STOP_AT_LOGIN")) {
                std::printf("start_ms=%.2f\nrss_kib=%ld\n", start_ms_, qor::bench::resident_kib());
                finish(0);
            }
            QTimer::singleShot(kPersonsPauseMs, this, [this] { log_in(); });
        } else if (window == QLatin1String("frmmain") && click_ms_ > 0) {
            if (main_painted_ms_ < 0) {
                main_painted_ms_ = wall_ms();
            }
            auto* tree = qobject_cast<QTreeView*>(widget->parentWidget());
            if (tree && tree->viewport() == widget && tree->model() &&
                tree->model()->rowCount() == expected_rows_ && !filled_) {
                filled_ = true;
                // Noted once the paint that this event asks for has run.
                QTimer::singleShot(0, this, [this] { tree_painted(); });
            }
        }
    }

    void log_in() {
        QWidget* login = top_level("frmlogin");
        auto* user = login ? login->findChild<QLineEdit*>("edt_user") : nullptr;
        auto* pass = login ? login->findChild<QLineEdit*>("edt_pass") : nullptr;
        auto* button = login ? login->findChild<QAbstractButton*>("btn_login") : nullptr;
        if (!user || !pass || !button) {
            std::printf("error=the login window has no user box, password box or button\n");
            finish(1);
        }
        user->clear();
        type_into(user, QString::fromLocal8Bit(qgetenv("QOR_BENCH_USER")));
        type_into(pass, QString::fromLocal8Bit(qgetenv("QOR_BENCH_PASSWORD")));
        click_ms_ = wall_ms();
        button->click();
    }

    void tree_painted() {
        const double filled_ms = wall_ms();
        const double pause_end = pause_end_ms_ > 0 ? pause_end_ms_ : main_painted_ms_;
        std::printf("start_ms=%.2f\n", start_ms_);
        std::printf("login_ms=%.2f\n", (main_painted_ms_ - click_ms_) + (filled_ms - pause_end));
        std::printf("click_to_main_window_ms=%.2f\n", main_painted_ms_ - click_ms_);
        std::printf("first_show_fill_ms=%.2f\n", filled_ms - pause_end);
        QTimer::singleShot(kSettleMs, this, [] {
            std::printf("rss_kib=%ld\n", qor::bench::resident_kib());
            finish(0);
        });
    }

    const int expected_rows_;
    double start_ms_ = -1;
    double click_ms_ = -1;
    double main_painted_ms_ = -1;
    double pause_end_ms_ = -1;
    bool filled_ = false;
};

void start_probe() {
    auto* probe = new LoginProbe;
    QCoreApplication::instance()->installEventFilter(probe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_probe)
