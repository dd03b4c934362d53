// The clients' host platform: which facilities each dial-up choice brings, and what a start does
// to the host before the login.

#include "programs/common/host_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_facilities.h"
#include "platform/linux/pppd/pppd_dialup.h"
#include "sim/virtual_event_loop.h"
#include "temp_folder.h"

namespace qor::linux_impl {
namespace {

template <typename Wanted, typename Facility>
bool is(Facility& facility) {
    return dynamic_cast<Wanted*>(&facility) != nullptr;
}

enum class Side { StandIns, Host, Helper };

struct ChoiceCase {
    const char* dialup;
    bool root;
    bool dials;
    Side side;
    // The dial-up service: the simulated one, pppd in this process, or the helper's.
    enum { Sim, Pppd, HelperDial } dialer;
};

class HostPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No test reaches the machine's own system bus.
        const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        saved_bus_ = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + folder_.file("no-bus")).c_str(), 1);
    }
    void TearDown() override {
        if (saved_bus_) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_bus_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

    HostPlatformOptions options(const std::string& dialup, bool root, bool dials = true) {
        HostPlatformOptions o;
        o.dialup = dialup;
        o.running_as_root = root;
        o.dials = dials;
        o.dialup_settings.pppd.phonebook_dir = folder_.file("peers");
        o.dialup_settings.pppd.xl2tpd_program = folder_.file("no-xl2tpd");
        return o;
    }

    sim::VirtualEventLoop loop_;
    testing::TempFolder folder_;
    std::optional<std::string> saved_bus_;
};

TEST_F(HostPlatformTest, EachChoiceBringsItsOwnFacilities) {
    const ChoiceCase cases[] = {
        {"sim", false, true, Side::StandIns, ChoiceCase::Sim},
        {"sim", true, false, Side::StandIns, ChoiceCase::Sim},
        {"pppd", true, true, Side::Host, ChoiceCase::Pppd},
        // A user reaches pppd, routes, DNS and services through the helper.
        {"pppd", false, true, Side::Helper, ChoiceCase::HelperDial},
        {"helper", true, true, Side::Helper, ChoiceCase::HelperDial},
        // A run that never dials neither starts pppd nor opens the bus.
        {"pppd", false, false, Side::Host, ChoiceCase::Sim},
        {"helper", true, false, Side::Host, ChoiceCase::Sim},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialup) + (c.root ? " as root" : " as user") +
                     (c.dials ? ", dials" : ", never dials"));
        HostPlatform host(loop_, options(c.dialup, c.root, c.dials));
        EXPECT_EQ(host.simulated(), c.side == Side::StandIns);
        EXPECT_EQ(host.through_helper(), c.side == Side::Helper);
        switch (c.dialer) {
            case ChoiceCase::Sim:
                EXPECT_TRUE(is<sim::SimDialup>(host.dialup()));
                break;
            case ChoiceCase::Pppd:
                EXPECT_TRUE(is<PppdDialup>(host.dialup()));
                break;
            case ChoiceCase::HelperDial:
                EXPECT_TRUE(is<helper_bus::HelperDialup>(host.dialup()));
                break;
        }
        switch (c.side) {
            case Side::StandIns:
                EXPECT_TRUE(is<sim::MemoryRoutingTable>(host.routing()));
                EXPECT_TRUE(is<sim::MemoryDnsServers>(host.dns_servers()));
                EXPECT_TRUE(is<sim::SimServices>(host.services()));
                break;
            case Side::Host:
                EXPECT_TRUE(is<NetlinkRouting>(host.routing()));
                EXPECT_TRUE(is<SystemDnsServers>(host.dns_servers()));
                EXPECT_TRUE(is<SystemctlServices>(host.services()));
                break;
            case Side::Helper:
                EXPECT_TRUE(is<helper_bus::HelperRouting>(host.routing()));
                EXPECT_TRUE(is<helper_bus::HelperDnsServers>(host.dns_servers()));
                EXPECT_TRUE(is<helper_bus::HelperSystemServices>(host.services()));
                break;
        }
        // Processes are the host's unless simulated; the safeguards and the journal are the
        // helper's when it dials, since it journals every change it makes itself.
        const bool real = c.side != Side::StandIns;
        const bool helper = c.side == Side::Helper;
        EXPECT_EQ(is<ProcProcesses>(host.processes()), real);
        // Only a dial in this process keeps the host's journal: a run that never dials must not
        // take over what ended runs left written down.
        EXPECT_EQ(is<FileHostJournal>(host.journal()), c.dialer == ChoiceCase::Pppd);
        EXPECT_EQ(is<sim::MemoryHostJournal>(host.journal()),
                  !helper && c.dialer != ChoiceCase::Pppd);
        EXPECT_EQ(is<LinuxTunnelDns>(host.tunnel_dns()), real && !helper);
        EXPECT_EQ(is<LinuxIpv6Guard>(host.ipv6_guard()), real && !helper);
        EXPECT_EQ(is<helper_bus::JournalKeptByHelper>(host.journal()), helper);
        EXPECT_EQ(is<helper_bus::HelperTunnelDns>(host.tunnel_dns()), helper);
        EXPECT_EQ(is<helper_bus::HelperIpv6Guard>(host.ipv6_guard()), helper);
    }
}

TEST_F(HostPlatformTest, UnknownDialupIsRefusedEvenForARunThatNeverDials) {
    EXPECT_THROW(HostPlatform(loop_, options("modem", true)), std::invalid_argument);
    EXPECT_THROW(HostPlatform(loop_, options("modem", true, false)), std::invalid_argument);
    auto bad_scenario = options("sim", false);
    bad_scenario.dialup_settings.sim_scenario_file = folder_.file("no-scenario");
    EXPECT_THROW(HostPlatform(loop_, bad_scenario), sim::ScenarioError);
}

TEST_F(HostPlatformTest, SimulatedStartOffersL2tpAndLeavesTheHostJournalAlone) {
    {
        // A run that ended with a change written down.
        FileHostJournal ended(folder_.file("journal"));
        ended.record("unknown-facility", "x");
    }
    HostPlatform host(loop_, options("sim", false));
    sim::MemoryStore store;
    EXPECT_TRUE(host.prepare(store).empty());
    EXPECT_TRUE(store.key_exists(RootKey::LocalMachine, kRasManParametersKey));
    // The simulated run, still running, neither undid nor took over the ended run's change: a
    // real start beside it finds the change and can put it back.
    FileHostJournal real_start(folder_.file("journal"));
    ASSERT_EQ(real_start.pending().size(), 1u);
    EXPECT_EQ(real_start.pending()[0].facility, "unknown-facility");
}

TEST_F(HostPlatformTest, HostStartReplaysTheJournalBesideThePhonebook) {
    {
        // A run that ended with its changes written down. A damaged route record teaches
        // nothing and is struck off; a change of a facility this build does not know stays
        // written down and is reported.
        FileHostJournal planted(folder_.file("journal"));
        planted.record(host_change::kRoutes, "damaged");
        planted.record("unknown-facility", "x");
    }
    HostPlatform host(loop_, options("pppd", true));
    sim::MemoryStore store;
    const auto failures = host.prepare(store);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("could not be undone"), std::string::npos) << failures[0];
    const auto left = host.journal().pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].facility, "unknown-facility");
    // Without xl2tpd the host cannot dial L2TP: nothing is offered.
    EXPECT_FALSE(store.key_exists(RootKey::LocalMachine, kRasManParametersKey));
}

}  // namespace
}  // namespace qor::linux_impl
