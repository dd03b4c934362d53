// The anchor of the client's start and memory: a program of its own that links nothing but Qt
// Widgets and shows a top-level window of the main window's size with the Chinese texts the
// client's windows show, in regular and bold (the fonts any Chinese window needs). Prints the
// milliseconds from launch to its first paint, then, after the same settling time the client
// is given, its resident memory.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "launch_clock.h"

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::printf("start_ms=%.2f\n", qor::bench::ms_since_launch());
            QTimer::singleShot(kSettleMs, [] {
                std::printf("rss_kib=%ld\n", qor::bench::resident_kib());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }
    static constexpr int kSettleMs = 1000;

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(797, 513);
    const QString texts =
        QStringLiteral("栎桥IP代理 6.6 用户名 密码 登录 香港线路 在线率 延时 支持");
    auto* regular = new QLabel(texts, &window);
    regular->move(10, 10);
    auto* bold = new QLabel(QStringLiteral("<b>") + texts + QStringLiteral("</b>"), &window);
    bold->move(10, 40);
    FirstPaint first_paint;
    window.installEventFilter(&first_paint);
    window.show();
    return QApplication::exec();
}
