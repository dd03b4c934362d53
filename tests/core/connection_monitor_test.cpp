/*
 * Checks how a dial is watched once started: error codes turn into status texts per language, an
 * undecided dial is ended by the watchdog, and the traffic line formats byte counts and online
 * time. Server outcomes are scripted per address on the simulated dial-up. TrafficTest re-attaches
 * the connection to a dial-up whose counters are fixed, so the traffic line has known figures.
 */
#include <gtest/gtest.h>

#include "connection/connection_texts.h"
#include "connection/status_texts.h"
#include "connection_fixture.h"

namespace qor::test {
namespace {

namespace texts = connection_texts;

TEST_F(ConnectionTest, DialErrorsShowTheirTextAndReturnToIdle) {
    struct Case {
        int code;
        std::int32_t lang;
        const char16_t* status;
    };
    const Case cases[] = {
        {691, kLangEnglish, u"Error:691 Username or password cannot be verified"},
        {691, 1, u"错误：691 用户名和密码无法验证"},
        {678, kLangEnglish, u"Error:678 Unable to connect, please replace the line"},
        {678, 1, u"错误：678 无法连接，请更换线路"},
        {800, kLangEnglish, u"Error:800 May your network to limit or the line fault"},
    };
    for (const Case& c : cases) {
        app->session.lang_code = c.lang;
        sim::ServerScript script;
        script.outcome = sim::ServerScript::Outcome::Fail;
        script.error_code = c.code;
        // The failure comes at 1500 ms, inside the 2000 ms that connect_line advances.
        script.after_ms = 1500;
        dialup.set_script(u"10.0.0.1", script);
        connect_line(u"hk1");
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(window->btn_conn.enabled());
        EXPECT_FALSE(window->dialupstatus.enabled());
        EXPECT_FALSE(window->dialupcheck.enabled());
        EXPECT_EQ(dialup.entry_count(), 0u);
        // The counters add up across cases, so equality means every failed dial removed the routes
        // it loaded.
        EXPECT_EQ(routes_removed, routes_loaded);
    }
}

TEST_F(ConnectionTest, UndecidedDialEndsAtTheWatchdog) {
    sim::ServerScript never;
    never.outcome = sim::ServerScript::Outcome::Never;
    dialup.set_script(u"10.0.0.1", never);
    select(u"hk1");
    window->btn_conn.click();
    // The watchdog fires between 13900 and 14100 ms after the click. It tears down the entry and
    // the routes.
    loop.advance(13900);
    EXPECT_EQ(status(), u"Connecting...");
    loop.advance(200);
    EXPECT_EQ(status(), texts::kWatchdog.en);
    EXPECT_FALSE(app->connection.vpn_connected);
    EXPECT_TRUE(window->btn_conn.enabled());
    EXPECT_FALSE(window->dialupcheck.enabled());
    EXPECT_EQ(dialup.entry_count(), 0u);
    EXPECT_EQ(routes_removed, 1);
}

// Counters fixed at the figures of the test.
class FixedCounterDialup : public sim::SimDialup {
public:
    using SimDialup::SimDialup;
    // Keeps the base answer for an unknown handle and overwrites only the two counters.
    std::optional<PerfStats> GetPerfStats(RasHandle handle) override {
        auto stats = SimDialup::GetPerfStats(handle);
        if (stats) {
            stats->BytesXmited = 1234567;
            stats->BytesRcved = 2000400;
        }
        return stats;
    }
};

TEST(TrafficText, EnglishAfterThreeHoursFiveMinutesNineSeconds) {
    // kilobytes rounds to the nearest thousand bytes: 1234567 becomes 1235 and 2000400 becomes
    // 2000.
    EXPECT_EQ(kilobytes(1234567), 1235);
    EXPECT_EQ(kilobytes(2000400), 2000);
    EXPECT_EQ(online_time((3 * 3600 + 5 * 60 + 9) * 1000LL), u"03:05:09");
    // Hours wrap at 24: 25 h 0 min 1 s shows as 01:00:01.
    EXPECT_EQ(online_time((25 * 3600 + 1) * 1000LL), u"01:00:01");
}

class TrafficTest : public ConnectionTest {
protected:
    TrafficTest() {
        // Re-attaching replaces the fixture's controller and hands it the fixed-counter dial-up.
        // The empty ports stay unset.
        attach_connection(*app, *window,
                          ConnectionPorts{loop,
                                          app->messenger,
                                          store,
                                          HttpServices{http, host.codec},
                                          deployment,
                                          fixed,
                                          hotkeys,
                                          processes,
                                          services,
                                          {},
                                          {},
                                          {},
                                          {},
                                          [] { return 1; },
                                          {},
                                          {},
                                          {}});
        conn = window->connection();
    }
    // Built before the constructor body runs, so it is ready when attach_connection takes it.
    FixedCounterDialup fixed{loop};
};

TEST_F(TrafficTest, RunningConnectionShowsTrafficAndOnlineTime) {
    select(u"hk1");
    window->btn_conn.click();
    // The display ticks every 4 s; read it at exactly 3:05:09 after the dial started.
    loop.advance((3 * 3600 + 5 * 60 + 9) * 1000);
    // Calls the display tick directly, so the reading happens at exactly this virtual time.
    conn->rast12Timer();
    EXPECT_EQ(window->datalabel.caption(), u"Data:1235KB/2000KB  Time:03:05:09");
    EXPECT_EQ(window->StatusBar1Panel2.caption(), window->datalabel.caption());
    EXPECT_EQ(status(), u"Connected");
    EXPECT_EQ(window->linelabel.caption(), u"Line:hk1");
}

}  // namespace
}  // namespace qor::test
