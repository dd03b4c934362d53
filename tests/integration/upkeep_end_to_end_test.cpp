// The session upkeep against a real qor-backend on loopback: a second computer of an account
// over its limit is disconnected by its status report, and an account that expires during the
// session is disconnected by the expiry check.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "backend_fixture.h"
#include "connection/upkeep_texts.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/sqlite/sqlite_database.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor {
namespace {

namespace texts = upkeep_texts;

// The number of virtual milliseconds each loop is advanced by; the tests expect one status report
// from each computer within that span.
constexpr std::uint64_t kStatusMs = 218000;

// One computer running the client: its own clock, dial-up service and toolkit, the real HTTP
// client, logged in as `user` and connected to the line the back end hands credentials for.
struct Computer {
    // Each computer has its own virtual loop, started at wall_start_ms, and its own simulated
    // host, while its HTTP goes through the real curl client to the back end.
    Computer(const test::BackendProcess& backend, const char16_t* user, const char16_t* password,
             std::int64_t wall_start_ms)
        : loop(wall_start_ms),
          host(loop),
          app(simulated_platform(host, loop, host.toolkit, HttpServices{http, codec},
                                 backend.deployment(), traditional),
              u"/nonexistent/") {
        sim::ServerScript script;
        script.expected_user = u"line-user";
        script.expected_password = u"line-pass";
        host.dialup.set_script(u"127.0.0.77", script);
        // Whenever a login window is shown modally, it is filled in and submitted, so app.start()
        // logs in with no one at the keyboard.
        host.toolkit.on_modal = [user, password](WindowModel& w) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&w)) {
                login->edt_user.user_edit(user);
                login->edt_pass.user_edit(password);
                login->btn_login.click();
            }
        };
    }

    // Called inside ASSERT_NO_FATAL_FAILURE, because its ASSERTs only leave this helper. One
    // virtual second lets the login finish and two more let the dial connect; the statuscheck
    // timer must be running afterwards.
    void start_and_connect() {
        ASSERT_TRUE(app.start());
        loop.advance(1000);
        Tfrmmain& w = *app.frmmain();
        w.AreaTxt2.user_select(w.AreaTxt2.index_of(u"中转加速"));
        w.IPAddrTxt.set_item_index(w.IPAddrTxt.index_of(u"handout-line"));
        w.btn_conn.click();
        loop.advance(2000);
        ASSERT_TRUE(app.connection.vpn_connected) << to_utf8(w.statuslabel.caption());
        ASSERT_TRUE(w.statuscheck.enabled());
    }
    std::vector<text> messages() const {
        std::vector<text> out;
        for (const auto& m : host.toolkit.messages) {
            out.push_back(m.message);
        }
        return out;
    }

    // Fields are built in declaration order, so loop, host and the HTTP pieces exist before app is
    // given them. Reordering the fields would hand app members that are not yet built.
    sim::VirtualEventLoop loop;
    sim::SimHost host;
    linux_impl::CurlHttp http;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    Application app;
};

class UpkeepEndToEnd : public testing::Test {
protected:
    // backend is a member, so every test starts a fresh back end, and the account there allows
    // only one computer online at a time.
    void SetUp() override {
        ASSERT_TRUE(backend.ready()) << backend.error();
        ASSERT_EQ(backend.admin({"line", "add", "--area", "中转加速", "--name", "handout-line",
                                 "--server", "127.0.0.77", "--type", "2", "--info", "handout",
                                 "--dial-user", "line-user", "--dial-pass", "line-pass"}),
                  0);
        ASSERT_EQ(backend.admin({"account", "add", "--user", "pair", "--password", "pair123",
                                 "--days", "30", "--max-online", "1"}),
                  0);
    }
    test::BackendProcess backend;
};

TEST_F(UpkeepEndToEnd, SecondComputerOverTheLimitIsDisconnectedByItsStatusReport) {
    const std::int64_t wall = 1709629623045LL;
    Computer first(backend, u"pair", u"pair123", wall);
    // Both computers log in to the same account, and the second one's clock starts 60000 ms later.
    Computer second(backend, u"pair", u"pair123", wall + 60000);
    ASSERT_NO_FATAL_FAILURE(first.start_and_connect());
    ASSERT_NO_FATAL_FAILURE(second.start_and_connect());

    first.loop.advance(kStatusMs);
    second.loop.advance(kStatusMs);
    EXPECT_TRUE(first.app.connection.vpn_connected);
    EXPECT_TRUE(first.messages().empty());
    // After one report each, the second computer is over the one-computer limit. It hangs up,
    // shows the disconnected caption and a single over-limit message, and has no dial-up
    // connection left.
    EXPECT_FALSE(second.app.connection.vpn_connected);
    EXPECT_EQ(second.app.frmmain()->statuslabel.caption(), texts::kDisconnected.zh);
    EXPECT_EQ(second.messages(), std::vector<text>{texts::kOverLimit.zh});
    EXPECT_TRUE(second.host.dialup.GetConnection().empty());

    // The first keeps its place at its next report.
    first.loop.advance(kStatusMs);
    EXPECT_TRUE(first.app.connection.vpn_connected);
    EXPECT_TRUE(first.messages().empty());
}

TEST_F(UpkeepEndToEnd, AccountExpiredDuringTheSessionIsDisconnectedByTheExpiryCheck) {
    Computer computer(backend, u"pair", u"pair123", 1709629623045LL);
    ASSERT_NO_FATAL_FAILURE(computer.start_and_connect());
    Timer& datecheck = computer.app.frmmain()->datecheck;
    // Advances the loop exactly to datecheck's due time, so each call runs one expiry check.
    const auto next_check = [&] {
        computer.loop.advance(computer.loop.due_of(datecheck) - computer.loop.tick_count());
    };
    next_check();
    EXPECT_TRUE(computer.app.connection.vpn_connected);

    {
        auto db = sqlite::Database::open_existing(backend.database());
        ASSERT_TRUE(db);
        // The expiry is set from the real clock to one minute ago, in the back end's own database.
        // The braces close that database before the next check.
        db->prepare("UPDATE accounts SET expires_at = ?1 WHERE user_name = 'pair'")
            .bind(1, static_cast<std::int64_t>(std::time(nullptr)) - 60)
            .run();
    }
    next_check();
    EXPECT_FALSE(computer.app.connection.vpn_connected);
    // An expired account also stops the expiry timer.
    EXPECT_FALSE(datecheck.enabled());
    EXPECT_EQ(computer.app.frmmain()->statuslabel.caption(), texts::kDisconnected.zh);
    EXPECT_EQ(computer.messages(), std::vector<text>{texts::kExpired.zh});
    EXPECT_TRUE(computer.host.dialup.GetConnection().empty());
}

}  // namespace
}  // namespace qor
