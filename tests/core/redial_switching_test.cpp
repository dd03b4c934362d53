/*
 * Tests how the client leaves a connection and how it dials again or moves to another line: a user
 * disconnect, a drop with redial on or off, the cap on redials, the hotkey line change with its
 * rate limit, the timed automatic change with optional browser cleanup, and a tree holding a
 * single line. Settings are text flags, "2" for on and "1" for off, and they are set before
 * connecting. Each test then drives the simulated event loop with loop.advance, in milliseconds,
 * so that timers fire in order. It reads back window controls, the tray state and the simulated
 * dial-up list.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "connection/connection_texts.h"
#include "connection_fixture.h"

namespace qor::test {
namespace {

namespace texts = connection_texts;

// A user disconnect must stop every watch and change timer, remove the routes exactly once and
// leave no dial-up entry, so that no later tick can redial or change the line on its own.
TEST_F(ConnectionTest, DisconnectWhileConnectedReturnsToIdle) {
    // Automatic change is switched on so that autochangeline is running before the click, which
    // makes its check in the timer loop below meaningful.
    app->settings.autochange_on = u"2";
    app->settings.autochange_secs = u"60";
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(toolkit.tray_connected) << "the tray icon shows the connection";
    window->btn_disconn.click();
    EXPECT_FALSE(toolkit.tray_connected);
    EXPECT_EQ(window->StatusBar1.caption(), u"Disconnected");
    EXPECT_EQ(status(), u"Disconected");
    EXPECT_FALSE(app->connection.vpn_connected);
    EXPECT_FALSE(app->connection.routes_applied);
    EXPECT_EQ(routes_removed, 1);
    EXPECT_TRUE(dialup.GetConnection().empty());
    EXPECT_EQ(dialup.entry_count(), 0u);
    // These are the timers that watch or change the connection; any one still enabled could fire
    // after the disconnect.
    for (const Timer* t :
         {&window->rast12, &window->statuscheck, &window->datecheck, &window->dialupcheck,
          &window->autodialstatus, &window->autochangeline}) {
        EXPECT_FALSE(t->enabled());
    }
    EXPECT_TRUE(window->btn_conn.enabled());
}

// With redial on and a 15 s interval, one drop balloon is shown and one redial is made. The watch
// timer takes the redial interval, 15 × 1000 = 15000 ms. The same line then comes back up.
TEST_F(ConnectionTest, DropWithRedialOnDialsAgainAndChecksAtTheRedialInterval) {
    app->settings.redial_on = u"2";
    app->settings.redial_secs = u"15";
    connect_line(u"hk1");
    dialup.drop(app->connection.ras_handle);
    // 20 s is long enough for the watch to notice the drop and start the redial.
    loop.advance(20000);
    EXPECT_EQ(drop_balloons(), 1u);
    EXPECT_EQ(app->connection.redial_count, 1);
    EXPECT_EQ(window->autodialstatus.interval(), 15000);
    // This is the same 2000 ms that the other tests wait for a simulated dial to come up.
    loop.advance(2000);
    EXPECT_TRUE(app->connection.vpn_connected) << "the same line came up again";
    EXPECT_EQ(window->linelabel.caption(), u"Line:hk1");
}

// With redial off, a drop is told once, the routes are removed once and the connect button is
// enabled again. Later idling brings no second notice and no redial. The watch timer stays off
// until the user connects again.
TEST_F(ConnectionTest, DropWithRedialOffNoticesOnceAndWaitsForTheUser) {
    app->settings.redial_on = u"1";
    connect_line(u"hk1");
    dialup.drop(app->connection.ras_handle);
    loop.advance(20000);
    EXPECT_EQ(status(), u"Disconnected");
    EXPECT_TRUE(window->btn_conn.enabled());
    EXPECT_EQ(routes_removed, 1);
    EXPECT_EQ(drop_balloons(), 1u);
    EXPECT_FALSE(toolkit.tray_connected) << "a drop greys the tray icon";
    // A further minute: any timer still watching would have redialled or announced another drop
    // here.
    loop.advance(60000);
    EXPECT_EQ(drop_balloons(), 1u) << "no connection was up to drop again";
    EXPECT_EQ(status(), u"Disconnected");
    // The redial count stays 0, because with redial off no dial is attempted.
    EXPECT_EQ(app->connection.redial_count, 0);
    EXPECT_FALSE(window->autodialstatus.enabled());
    connect_line(u"hk1");
    EXPECT_TRUE(window->autodialstatus.enabled()) << "the next connection is watched again";
}

// The drop notice tells of a connection that was up and is gone: a dial that failed, or a
// redial that failed after a drop, leaves nothing to announce, however long the client idles.
TEST_F(ConnectionTest, NoDropNoticeWhileNoConnectionIsUp) {
    // The server refuses with error 691; the same script later answers the redial in the up_before
    // case.
    sim::ServerScript refused;
    refused.outcome = sim::ServerScript::Outcome::Fail;
    refused.error_code = 691;
    struct Case {
        const char* name;
        const char16_t* redial_on;
        bool up_before;  // a connection was up, dropped and the redial is refused
        std::size_t balloons;
    };
    const Case cases[] = {
        {"failed dial, redial off", u"1", false, 0},
        {"failed dial, redial on", u"2", false, 0},
        {"drop, refused redials", u"2", true, 1},
    };
    // Each case starts disconnected, with no balloons, no redials and an accepting server, so no
    // case inherits state from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->btn_disconnClick();
        toolkit.balloons.clear();
        app->connection.redial_count = 0;
        app->settings.redial_on = c.redial_on;
        // The accepting script is put back first so the up_before case can connect; the refusal is
        // set only afterwards, for the redial.
        dialup.set_script(u"10.0.0.1", sim::ServerScript{});
        if (c.up_before) {
            connect_line(u"hk1");
            ASSERT_TRUE(app->connection.vpn_connected);
            dialup.set_script(u"10.0.0.1", refused);
            dialup.drop(app->connection.ras_handle);
        } else {
            dialup.set_script(u"10.0.0.1", refused);
            connect_line(u"hk1");
        }
        // Two minutes of idling, far more than the 20 s the other tests need for a drop to be
        // noticed.
        loop.advance(120000);
        EXPECT_EQ(drop_balloons(), c.balloons);
        EXPECT_NE(status(), texts::kDropped.en) << "a refused redial is no new drop";
        if (!c.up_before) {
            // A first dial that failed shows the server's error code and message rather than a
            // drop.
            EXPECT_EQ(status(), u"Error:691 Username or password cannot be verified");
        }
        EXPECT_FALSE(app->connection.vpn_connected);
    }
}

// The redial count is set to 199 just before the drop, so the next redial is the 200th. That
// redial still dials, but the watch timer is stopped, and the new connection coming up enables it
// again.
TEST_F(ConnectionTest, TheTwoHundredthRedialStopsTheWatch) {
    app->settings.redial_on = u"2";
    connect_line(u"hk1");
    app->connection.redial_count = 199;
    dialup.drop(app->connection.ras_handle);
    loop.advance(20000);
    EXPECT_EQ(app->connection.redial_count, 200);
    EXPECT_FALSE(window->autodialstatus.enabled());
    loop.advance(2000);
    EXPECT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(window->autodialstatus.enabled()) << "the new connection starts it again";
}

TEST_F(ConnectionTest, HotkeyChangesToTheNextLineAndWrapsToTheFirst) {
    app->settings.hotkey_on = u"2";
    conn->SetHotKeyClick(0x75);
    EXPECT_EQ(hotkeys.key_of(app->settings.hotkey_id), u"F6");
    connect_line(u"hk5");
    hotkeys.press(u"F6");
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk1") << "after the last line comes the first";
    EXPECT_EQ(window->vt1.name(*window->vt1.focused()), u"hk1");
    loop.advance(2000);
    EXPECT_TRUE(app->connection.vpn_connected);
    EXPECT_EQ(app->connection.server_ip, u"10.0.0.1");
    EXPECT_TRUE(window->onechangetime.enabled());
}

// A second press 26 s after a change is refused with the too-frequent message and the line stays
// hk2. By then onechangetime has stopped, and a press right afterwards moves on to hk3.
TEST_F(ConnectionTest, OneKeyChangeIsRefusedForAboutTwentySevenSeconds) {
    app->settings.hotkey_on = u"2";
    conn->SetHotKeyClick(0x75);
    connect_line(u"hk1");
    hotkeys.press(u"F6");  // ends with the rate limit starting
    ASSERT_EQ(window->IPAddrTxt.value(), u"hk2");
    // A press 26 s after the change lands inside the limit's closing wait.
    Timer presser(loop, 26000);
    // Disabling the timer inside its own tick makes it fire exactly once.
    presser.set_on_tick([&] {
        presser.set_enabled(false);
        hotkeys.press(u"F6");
    });
    presser.set_enabled(true);
    loop.advance(26000);
    EXPECT_EQ(messages(), std::vector<text>{texts::kTooFrequent.en});
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk2");
    EXPECT_FALSE(window->onechangetime.enabled()) << "the limit ends 27 s after the change";
    hotkeys.press(u"F6");
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk3");
}

// A press that arrives 1 s into a running change is dropped silently: the line moves only one step
// and no message is shown.
TEST_F(ConnectionTest, PressDuringAChangeIsIgnored) {
    app->settings.hotkey_on = u"2";
    conn->SetHotKeyClick(0x75);
    connect_line(u"hk1");
    Timer presser(loop, 1000);  // lands in the change's first wait
    presser.set_on_tick([&] {
        presser.set_enabled(false);
        hotkeys.press(u"F6");
    });
    presser.set_enabled(true);
    // This press starts the change; the presser timer fires while that change is still running.
    hotkeys.press(u"F6");
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk2") << "one change, one line further";
    EXPECT_TRUE(toolkit.messages.empty());
}

// With the hotkey setting off, a press neither hangs up nor changes the line, but the rate limit
// timer still starts.
TEST_F(ConnectionTest, HotkeyOffOnlyStartsTheRateLimit) {
    app->settings.hotkey_on = u"1";
    conn->SetHotKeyClick(0x75);
    connect_line(u"hk1");
    hotkeys.press(u"F6");
    EXPECT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(window->onechangetime.enabled());
}

// With a 30 s period and the cleaning tick on, the timed change does several things in order. It
// first shows the ready message, then announces cleaning, and clears cookies before the cache. It
// then selects hk2 while the change timer keeps running. The line info post is answered with the
// deployment's own-credentials marker, as in the test below.
TEST_F(ConnectionTest, TimedChangeCleansThenDialsTheNextLine) {
    app->settings.autochange_on = u"2";
    app->settings.autochange_secs = u"30";
    app->settings.autochange_clean = u"2";
    http.posts[kLineInfoUrl] = to_utf8(deployment.own_credentials_marker);
    connect_line(u"hk1");
    std::vector<text> shown;
    // Every caption change is recorded, because later captions overwrite earlier ones before
    // advance returns.
    window->statuslabel.on_changed = [&](Control&) {
        shown.push_back(window->statuslabel.caption());
    };
    loop.advance(38000);  // the change fires 40 s after the dial started and runs to its dial
    window->statuslabel.on_changed = nullptr;
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], u"ready to connect next line...");
    EXPECT_NE(std::find(shown.begin(), shown.end(), u"cleaning IE cache and cookies"), shown.end());
    // Order matters here: cookies are cleared before the cache.
    EXPECT_EQ((std::vector<std::string>{"cookies", "cache"}), cleanup_log);
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk2");
    EXPECT_TRUE(window->autochangeline.enabled());
    loop.advance(2000);
    EXPECT_TRUE(app->connection.vpn_connected);
}

// Both "1" and an empty setting count as unticked: the change still moves to hk2 but nothing is
// cleaned. The disconnect at the end of each round stops the timers, so the second round starts
// fresh.
TEST_F(ConnectionTest, TimedChangeWithoutTheCleanTickLeavesTheBrowsersAlone) {
    for (const char16_t* clean : {u"1", u""}) {
        cleanup_log.clear();
        app->settings.autochange_on = u"2";
        app->settings.autochange_secs = u"30";
        app->settings.autochange_clean = clean;
        http.posts[kLineInfoUrl] = to_utf8(deployment.own_credentials_marker);
        connect_line(u"hk1");
        loop.advance(38000);
        EXPECT_EQ(window->IPAddrTxt.value(), u"hk2");
        EXPECT_TRUE(cleanup_log.empty());
        window->btn_disconn.click();
    }
}

TEST_F(ConnectionTest, FailedDialRestartsTheAutomaticChangeAtOnce) {
    app->settings.autochange_on = u"2";
    app->settings.autochange_secs = u"60";
    sim::ServerScript fail;
    fail.outcome = sim::ServerScript::Outcome::Fail;
    fail.error_code = 691;
    fail.after_ms = 1500;
    dialup.set_script(u"10.0.0.1", fail);
    select(u"hk1");
    window->btn_conn.click();
    loop.advance(2000 + 1000 + 1000 + 2000);
    EXPECT_EQ(app->connection.server_ip, u"10.0.0.2") << "the next line is dialled";
    EXPECT_EQ(window->autochangeline.interval(), 70000);
    EXPECT_TRUE(window->autochangeline.enabled());
}

// With hk3 the only line in the tree, a change has no other line to go to. It hangs up and dials
// hk3 again under a new handle and entry name, and removes the routes once.
TEST_F(ConnectionTest, SingleLineTreeRedialsThatLine) {
    window->vt1.clear();
    window->vt1.add(*make_line_record(app->session.line_catalogue, u"Asia", u"hk3",
                                      app->session.lang_code, traditional));
    app->settings.hotkey_on = u"2";
    select(u"hk3");
    window->btn_conn.click();
    loop.advance(2000);
    ASSERT_TRUE(app->connection.vpn_connected);
    const RasHandle first_dial = app->connection.ras_handle;
    const text first_entry = app->connection.entry_name;
    // Calls the change handler directly rather than through a key press.
    conn->onechangelineClick();
    // The change hung up the first dial and dialled the same line again under a new entry.
    EXPECT_NE(app->connection.ras_handle, first_dial);
    EXPECT_NE(app->connection.entry_name, first_entry);
    EXPECT_EQ(routes_removed, 1);
    EXPECT_EQ(app->connection.server_ip, u"10.0.0.3");
    EXPECT_EQ(window->IPAddrTxt.value(), u"hk3");
    loop.advance(2000);
    EXPECT_TRUE(app->connection.vpn_connected);
    // Exactly one active connection, the new one: the first dial was hung up, not left running
    // beside it.
    const auto active = dialup.GetConnection();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].handle, app->connection.ras_handle);
}

}  // namespace
}  // namespace qor::test
