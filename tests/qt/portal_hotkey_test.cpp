/*
 * Tests PortalHotkeys against the fake_portal helper on a private dbus-daemon. Each test starts
 * the daemon, may start the portal and waits for its "ready", builds PortalHotkeys on the named
 * client connection, registers a key and pumps the Qt loop until activations reach on_hotkey.
 * drain() then makes sure every earlier portal signal has been handled, and portal_lines reads
 * what the portal printed about the session and the binding. Together these let the test check the
 * handler's calls and the portal's view of the binding side by side.
 */
#include "platform/qt/portal_hotkey.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>
#include <vector>

#include "x11_session.h"

namespace qor::qt {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Pumps the Qt loop until `done` or ten seconds have passed.
bool pump_until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

// A private session bus for the test, so the desktop's own portal is never touched.
class PortalHotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::have_program("dbus-daemon")) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        daemon = ChildProcess::start({"dbus-daemon", "--session", "--nofork", "--print-address"});
        ASSERT_NE(daemon, nullptr);
        const auto line = daemon->read_line(10s);
        ASSERT_TRUE(line) << "the private bus did not start";
        // The daemon's first line is the bus address, which both the client and the portal use.
        address = *line;
    }
    void TearDown() override {
        // Dropping the named connection makes the next test connect to its own daemon instead of
        // reusing this one.
        QDBusConnection::disconnectFromBus(QStringLiteral("hotkey client"));
    }
    // Repeated calls return the same open connection, because the name stays the same.
    QDBusConnection client_bus() {
        return QDBusConnection::connectToBus(QString::fromStdString(address),
                                             QStringLiteral("hotkey client"));
    }
    void start_portal() {
        // QOR_FAKE_PORTAL names the helper program, which takes the bus address as its only
        // argument.
        portal = ChildProcess::start({QOR_FAKE_PORTAL, address});
        ASSERT_NE(portal, nullptr);
        // "(nothing)" stands in for no line within 10 s, so a failure shows a readable value.
        ASSERT_EQ(portal->read_line(10s).value_or("(nothing)"), "ready");
    }
    // Every signal the portal sent before now has been handled: D-Bus keeps one sender's
    // messages in order, so once a call's reply is back the earlier signals are queued here.
    void drain() {
        auto get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                  QStringLiteral("/org/freedesktop/portal/desktop"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.portal.GlobalShortcuts")
            << QStringLiteral("version");
        // QDBus::Block waits without running the loop; the processEvents that follows handles the
        // signals queued ahead of the reply.
        ASSERT_EQ(client_bus().call(get, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
    }
    // The portal's report of one session and what it bound there.
    std::vector<std::string> portal_lines(int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            auto line = portal->read_line(10s);
            lines.push_back(line ? *line : "(nothing)");
        }
        return lines;
    }

    std::unique_ptr<ChildProcess> daemon;
    std::unique_ptr<ChildProcess> portal;
    std::string address;
};

// No portal is started, so there is nothing on the bus to answer.
TEST_F(PortalHotkeyTest, WithoutThePortalOnTheBusTheHotkeyIsUnavailable) {
    PortalHotkeys hotkeys(client_bus());
    EXPECT_FALSE(hotkeys.available());
    EXPECT_FALSE(hotkeys.register_hotkey(1, u"F8"));
}

TEST_F(PortalHotkeyTest, TheKeyIsBoundAsPreferredTriggerAndItsActivationReachesTheHandler) {
    start_portal();
    PortalHotkeys hotkeys(client_bus());
    ASSERT_TRUE(hotkeys.available());
    EXPECT_EQ(hotkeys.version(), 1u);
    std::vector<int> pressed;
    hotkeys.on_hotkey = [&](int id) { pressed.push_back(id); };

    // The id is derived from the atom the same way the X11 probe derives it.
    const int id = hotkeys.add_atom(u"MyHotKey") - 0xC000;
    ASSERT_TRUE(hotkeys.register_hotkey(id, u"F8"));
    ASSERT_TRUE(pump_until([&] { return !pressed.empty(); })) << "no activation arrived";
    drain();
    const auto lines = portal_lines(2);
    // rfind with position 0 returns 0 only when the line starts with the session prefix.
    EXPECT_EQ(lines[0].rfind("session /org/freedesktop/portal/desktop/session/", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1], "bound " + std::to_string(id) + " F8");
    // Another session's activation and an id nobody bound came first and were ignored.
    EXPECT_EQ(pressed, std::vector<int>{id});
}

TEST_F(PortalHotkeyTest, ChangingTheKeyBindsTheNewOneInAFreshSession) {
    start_portal();
    PortalHotkeys hotkeys(client_bus());
    std::vector<int> pressed;
    hotkeys.on_hotkey = [&](int id) { pressed.push_back(id); };
    ASSERT_TRUE(hotkeys.register_hotkey(3, u"F8"));
    ASSERT_TRUE(pump_until([&] { return pressed.size() == 1; }));
    const auto first = portal_lines(2);

    // Registering the same id with a new key opens a new session, and the portal reports the
    // trigger as "Home".
    ASSERT_TRUE(hotkeys.register_hotkey(3, u"HOME"));
    ASSERT_TRUE(pump_until([&] { return pressed.size() == 2; }));
    drain();
    const auto second = portal_lines(2);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(second[1], "bound 3 Home");
    EXPECT_EQ(pressed, (std::vector<int>{3, 3}));
}

TEST_F(PortalHotkeyTest, KeysThatCannotBeBoundAreRefused) {
    start_portal();
    PortalHotkeys hotkeys(client_bus());
    ASSERT_TRUE(hotkeys.register_hotkey(1, u"F8"));
    struct Case {
        int id;
        const char16_t* key;
    };
    // Every one of these is refused, including F8, which id 1 already holds. Afterwards id 2 can
    // still bind F9, so a refusal leaves the id free.
    for (const Case& c : {Case{2, u"F8"}, Case{2, u"F5"}, Case{2, u""}, Case{2, u"ctrl+F8"}}) {
        EXPECT_FALSE(hotkeys.register_hotkey(c.id, c.key))
            << std::string(QString::fromStdU16String(c.key).toUtf8().constData());
    }
    EXPECT_TRUE(hotkeys.register_hotkey(2, u"F9"));
}

}  // namespace
}  // namespace qor::qt
