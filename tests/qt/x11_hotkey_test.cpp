/*
 * Runs hotkey probe programs under a private Xvfb server and presses keys there with xdotool,
 * reading the lines each probe writes to stdout. The fixture skips its tests when xdotool or Xvfb
 * is missing, and starts each probe with DISPLAY set to that server. A probe first writes "ready",
 * then a flag that is 1 when the grab was taken and 0 when it was refused, then an id; after that
 * it writes "hotkey <id>" for each press of its key. The last test needs no server and checks that
 * X11Hotkeys fails registration on the offscreen platform.
 */
#include <gtest/gtest.h>

#include "x11_session.h"

namespace qor::qt {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::XvfbSession;

class X11HotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::have_program("xdotool")) {
            GTEST_SKIP() << "xdotool is not installed";
        }
        xvfb = XvfbSession::start();
        if (!xvfb) {
            GTEST_SKIP() << "no Xvfb here";
        }
    }
    std::unique_ptr<ChildProcess> start_probe(const std::string& key) {
        return ChildProcess::start({QOR_HOTKEY_PROBE, key}, {"DISPLAY=" + xvfb->display()});
    }
    // Returns xdotool's exit status, or -1 when no process could be started or it had not ended
    // after 10 s.
    int press(const std::string& key) {
        auto xdotool = ChildProcess::start({"xdotool", "key", key}, {"DISPLAY=" + xvfb->display()});
        return xdotool ? xdotool->wait(10s) : -1;
    }
    std::unique_ptr<XvfbSession> xvfb;
};

TEST_F(X11HotkeyTest, PressingTheRegisteredKeyReachesTheHandler) {
    struct Case {
        std::string key_name;  // as the settings store it
        std::string xdotool_key;
    };
    // The key names kept in the settings differ from xdotool's, as "HOME" and "Home" show.
    for (const Case& c : {Case{"F8", "F8"}, Case{"HOME", "Home"}}) {
        auto probe = start_probe(c.key_name);
        ASSERT_NE(probe, nullptr);
        const auto ready = probe->read_line(20s);
        ASSERT_TRUE(ready) << "the probe did not start";
        // rfind with position 0 is a prefix test; "ready 1 " means the probe holds the key.
        ASSERT_EQ(ready->rfind("ready 1 ", 0), 0u) << *ready;
        // The id is whatever follows the eight-character prefix, and each press must echo it.
        const auto id = ready->substr(8);

        // F9 goes first: had it reached the probe, its line would be read at the next step in
        // place of the hotkey line, and the check would fail.
        ASSERT_EQ(press("F9"), 0);  // not the hotkey: nothing arrives
        ASSERT_EQ(press(c.xdotool_key), 0);
        const auto line = probe->read_line(10s);
        ASSERT_TRUE(line) << "the press of " << c.key_name << " never arrived";
        EXPECT_EQ(*line, "hotkey " + id);
    }
}

TEST_F(X11HotkeyTest, TheRegisteredKeyReachesTheMainWindowsHotKeyDown) {
    auto probe = ChildProcess::start({QOR_HOTKEYDOWN_PROBE}, {"DISPLAY=" + xvfb->display()});
    ASSERT_NE(probe, nullptr);
    const auto ready = probe->read_line(20s);
    ASSERT_TRUE(ready) << "the main window did not start";
    ASSERT_EQ(ready->rfind("ready ", 0), 0u) << *ready;
    ASSERT_EQ(press("F8"), 0);
    EXPECT_EQ(probe->read_line(10s).value_or("(nothing)"), "HotKeyDown");
}

TEST_F(X11HotkeyTest, AKeyHeldByAnotherClientIsRefusedWithoutEndingTheClient) {
    auto first = start_probe("F10");
    ASSERT_NE(first, nullptr);
    // A lone holder of F10 must write exactly "ready 1 0".
    ASSERT_EQ(first->read_line(20s).value_or(""), "ready 1 0");
    auto second = start_probe("F10");
    ASSERT_NE(second, nullptr);
    const auto ready = second->read_line(20s);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->rfind("ready 0 ", 0), 0u) << *ready;
    // Still running: the refused grab did not take the process down.
    EXPECT_EQ(second->wait(200ms), -1);
}

}  // namespace
}  // namespace qor::qt

#include "platform/qt/x11_hotkey.h"

namespace qor::qt {
namespace {

// With no X11 display, available() is false and registration fails, while the atom calls still
// work: add_atom returns at least 0xC000, and the unregister and delete calls must run without
// failing.
TEST(X11HotkeysOutsideX11, RegistrationFailsQuietlyAndAtomsStillWork) {
    X11Hotkeys hotkeys;  // the test program runs on the offscreen platform
    EXPECT_FALSE(hotkeys.available());
    const auto atom = hotkeys.add_atom(u"MyHotKey");
    EXPECT_GE(atom, 0xC000);
    EXPECT_FALSE(hotkeys.register_hotkey(atom - 0xC000, u"F8"));
    hotkeys.unregister_hotkey(atom - 0xC000);
    hotkeys.delete_atom(atom);
}

}  // namespace
}  // namespace qor::qt
