// Balloons on a desktop without a notification area go to the desktop's notification service,
// here a stand-in on a private session bus; without the service they still show as a window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "gui/qt_toolkit.h"
#include "platform/qt/desktop_notifications.h"
#include "qt_test_environment.h"
#include "x11_session.h"

namespace qor::qt {

// Takes every notice and remembers it.
class StandInNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call's arguments. desktop_entry comes from the "desktop-entry" hint and is empty
    // when that hint is absent.
    struct Notice {
        QString app, icon, summary, body, desktop_entry;
        int timeout;
    };
    std::vector<Notice> notices;

public slots:
    // Exported as a D-Bus slot. The unnamed uint and QStringList arguments are ignored. The
    // returned id is the running count, so the first notice gets 1.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int timeout) {
        notices.push_back({app, icon, summary, body,
                           hints.value(QStringLiteral("desktop-entry")).toString(), timeout});
        return static_cast<uint>(notices.size());
    }
};

namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Runs the event loop in slices of at most 50 ms until done holds or 10 s have passed. It checks
// done once more at the end, so a result that lands in the last slice still counts.
bool pump_until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

// Finds the first visible top-level widget named "balloon", cast to QMessageBox. It is nullptr
// when none is visible or when the widget is not a QMessageBox.
QMessageBox* notice_window() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "balloon" && widget->isVisible()) {
            return qobject_cast<QMessageBox*>(widget);
        }
    }
    return nullptr;
}

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            GTEST_SKIP() << "this desktop has a notification area";
        }
        if (!testing::have_program("dbus-daemon")) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        // With --print-address the daemon prints its bus address as its first line, which is read
        // with a 10 s limit.
        daemon = ChildProcess::start({"dbus-daemon", "--session", "--nofork", "--print-address"});
        ASSERT_NE(daemon, nullptr);
        const auto line = daemon->read_line(10s);
        ASSERT_TRUE(line) << "the private bus did not start";
        address = QString::fromStdString(*line);
    }
    // Closes any balloon that is still up, so the next test cannot find it. It also drops both
    // named connections, so the next test's bus() connects to its own daemon instead of reusing
    // one tied to a daemon that is gone.
    void TearDown() override {
        if (auto* w = notice_window()) {
            w->close();
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("notice client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notice service"));
    }
    // connectToBus returns the open connection of the same name if one exists, so repeated
    // bus("notice client") calls share one connection.
    QDBusConnection bus(const char* name) {
        return QDBusConnection::connectToBus(address, QString::fromUtf8(name));
    }

    std::unique_ptr<ChildProcess> daemon;
    QString address;
    ViewRegistry views;
};

TEST_F(DesktopNotificationsTest, TheServiceTakesTheBalloonAndNoWindowShows) {
    StandInNotificationService service;
    QDBusConnection service_bus = bus("notice service");
    // The name and object are registered before the toolkit is built, so the service is on the bus
    // before the balloon is sent.
    ASSERT_TRUE(service_bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(service_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &service, QDBusConnection::ExportAllSlots));
    QtToolkit toolkit(views);
    toolkit.set_notifications(DesktopNotifications(bus("notice client")));
    toolkit.tray_set_enabled(true);
    toolkit.tray_balloon(u"过期提醒", u"您的帐户剩余天数为2天", MessageIcon::Information, 10000);

    ASSERT_TRUE(pump_until([&] { return !service.notices.empty(); }));
    const auto& notice = service.notices.front();
    EXPECT_EQ(notice.summary, QString::fromUtf8("过期提醒"));
    EXPECT_EQ(notice.body, QString::fromUtf8("您的帐户剩余天数为2天"));
    EXPECT_EQ(notice.app, QStringLiteral("qorclient"));
    EXPECT_EQ(notice.desktop_entry, QStringLiteral("example.qorvpn.qorclient"));
    EXPECT_EQ(notice.timeout, 10000);
    // A round trip to the service after the notice: its reply to the notice came first (a bus
    // keeps one sender's messages in order), so had that been a failure the window would be up.
    auto ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("Notify"));
    ping << QString() << 0u << QString() << QString() << QString() << QStringList() << QVariantMap()
         << 0;
    // BlockWithGui keeps handling events while it waits for the reply.
    ASSERT_EQ(bus("notice client").call(ping, QDBus::BlockWithGui, 10000).type(),
              QDBusMessage::ReplyMessage);
    // Gives a window raised by a failed reply the chance to show before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(notice_window(), nullptr);
    EXPECT_EQ(service.notices.size(), 2U);
}

// Nothing is registered on the private bus here.
TEST_F(DesktopNotificationsTest, WithoutTheServiceOnTheBusTheBalloonShowsAsAWindow) {
    QtToolkit toolkit(views);
    toolkit.set_notifications(DesktopNotifications(bus("notice client")));
    toolkit.tray_set_enabled(true);
    toolkit.tray_balloon(u"过期提醒", u"您的帐户剩余天数为2天", MessageIcon::Information, 10000);

    // The window appears asynchronously, once the failed call has come back.
    ASSERT_TRUE(pump_until([] { return notice_window() != nullptr; }));
    EXPECT_EQ(notice_window()->text(), QString::fromUtf8("您的帐户剩余天数为2天"));
}

}  // namespace
}  // namespace qor::qt

#include "desktop_notifications_test.moc"
