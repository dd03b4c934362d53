// qorctl as a user runs it: the connection dialled through qor-helperd on the system bus (here
// a private bus the test starts, with a stand-in polkit authority and the helper over the
// simulated dial-up), against a real qor-backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "backend_fixture.h"
#include "exit_codes.h"
#include "helper/helper_under_test.h"
#include "helper/private_bus.h"
#include "helper/standin_authority.h"
#include "platform/helper/helper_bus_api.h"
#include "qorctl_runner.h"

namespace qor {
namespace {

using test::CtlResult;
using Args = std::vector<std::string>;

// after_ms 0 makes the simulated dial answer at once, so a connect waits on nothing but the bus
// round trips.
sim::DialScenario dial_at_once() {
    sim::DialScenario scenario;
    scenario.default_script.after_ms = 0;
    return scenario;
}

// bus_ is declared first because the authority and the helper are built from its address. The back
// end and the qorctl runner follow, and login happens in SetUp, so each test starts logged in.
class QorctlHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty address means no private dbus-daemon could be started, so the test is skipped
        // instead of failed.
        if (bus_.address().empty()) {
            GTEST_SKIP() << "dbus-daemon cannot be started here";
        }
        ASSERT_TRUE(helper_.serving());
        ASSERT_TRUE(backend_.ready()) << backend_.error();
        // The qorctl folders sit inside the back end's temporary folder and go when the fixture
        // removes it.
        folder_ = backend_.folder() / "ctl-helper";
        std::filesystem::create_directories(folder_ / "cfg");
        std::filesystem::create_directories(folder_ / "sys");
        runner_ = std::make_unique<test::QorctlRunner>(folder_);
        // The helper is found where the clients look for it: on the system bus.
        const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        saved_bus_ = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
        const auto r = run({"login", "--user", "demo", "--password-stdin"}, "demo123\n");
        ASSERT_EQ(r.status, ctl::kOk) << r.err;
    }
    // runner_ is null when SetUp skipped or stopped before creating it. Otherwise, any connection
    // the test left is ended.
    void TearDown() override {
        if (runner_) {
            run({"disconnect"});
        }
        if (saved_bus_) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_bus_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

    // Every command gets the client deployment, its own config, system and runtime folders, and
    // the helper as its dial-up.
    Args with(const Args& command) const {
        Args a{"--deployment",  backend_.deployment_file().string(),
               "--config-dir",  (folder_ / "cfg").string(),
               "--system-dir",  (folder_ / "sys").string(),
               "--runtime-dir", (folder_ / "run").string(),
               "--dialup",      "helper"};
        a.insert(a.end(), command.begin(), command.end());
        return a;
    }
    CtlResult run(const Args& command, const std::string& input = "") {
        return runner_->run(with(command), input);
    }
    std::size_t helper_connections() {
        return helper_.on_helper(
            [](helper_test::HelperStandIns& h) { return h.dialup.GetConnection().size(); });
    }
    bool asked_to_connect() {
        const auto asked = authority_.questions();
        return std::any_of(asked.begin(), asked.end(), [](const std::string& q) {
            return q.find(helper_bus::kActionConnect) != std::string::npos;
        });
    }

    helper_test::PrivateBus bus_;
    helper_test::StandInAuthority authority_{bus_.address()};
    helper_test::HelperUnderTest helper_{bus_.address(), dial_at_once()};
    test::BackendProcess backend_;
    std::filesystem::path folder_;
    std::unique_ptr<test::QorctlRunner> runner_;
    std::optional<std::string> saved_bus_;
};

TEST_F(QorctlHelperTest, ConnectDialsThroughTheHelperAndDisconnectHangsItUp) {
    // connect keeps running until it is disconnected, so it is started in the background and its
    // status is polled: 600 tries 50 ms apart, about 30 s in all.
    auto connect = runner_->start(with({"connect", "--line", "上海中转1号"}));
    CtlResult up;
    for (int i = 0; i < 600; ++i) {
        up = run({"status", "--json"});
        if (up.out.find("\"state\":\"connected\"") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(up.out.find("\"state\":\"connected\""), std::string::npos) << up.out << up.err;
    EXPECT_NE(up.out.find("\"server\":\"127.0.0.11\""), std::string::npos) << up.out;
    // The connection is the helper's, asked for with polkit.
    EXPECT_EQ(helper_connections(), 1u);
    EXPECT_TRUE(asked_to_connect());

    // The disconnect ends the background connect, which must then exit with kOk once finish()
    // collects it.
    EXPECT_EQ(run({"disconnect"}).status, ctl::kOk);
    const auto ended = test::QorctlRunner::finish(connect);
    EXPECT_EQ(ended.status, ctl::kOk) << ended.err;
    EXPECT_EQ(helper_connections(), 0u);
}

TEST_F(QorctlHelperTest, ARefusalOfPolkitEndsTheConnectAsAFailedDial) {
    // The test expects this setting to make the authority refuse. The connect question is still
    // asked, but no dial reaches the helper.
    authority_.allow({}, {});
    const auto refused = run({"connect", "--line", "上海中转1号"});
    EXPECT_EQ(refused.status, ctl::kConnectFailed) << refused.out << refused.err;
    EXPECT_TRUE(asked_to_connect());
    EXPECT_EQ(helper_connections(), 0u);
    // The window's last word on the failed dial reaches standard error.
    EXPECT_NE(refused.err.find("qorctl: "), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace qor
