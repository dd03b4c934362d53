/*
 * Tests L2TP preparation against in-memory fakes for the settings store, the process list, the
 * service manager and the event loop. find_service_host picks the host process, and
 * offer_l2tp_at_start sets the ProhibitIpSec switch under the RasMan parameters key. preparel2tp
 * combines the switch with ending that host, starting services and pausing on the virtual loop.
 * The last test covers the service manager's connect, open and start order on its own.
 */
#include "hostnet/l2tp_preparation.h"

#include <gtest/gtest.h>

#include "hostnet/service_manager.h"
#include "sim/memory_store.h"
#include "sim/sim_processes.h"
#include "sim/virtual_event_loop.h"

namespace qor {
namespace {

TEST(ServiceHost, MatchesByLowerCaseNameAndCaseSensitiveCommandLine) {
    struct Case {
        const char* name;
        std::vector<sim::SimProcesses::Process> processes;
        int found;
    };
    // The process name matches without case, but the command line must match exactly, and an
    // unreadable command line never matches. Among several hosts the first in list order whose
    // command line matches wins, so pid 3 with rpcss is passed over for 9. A result of 0 means no
    // host.
    const Case cases[] = {
        {"usual group", {{7, u"SvcHost.EXE", u"svchost.exe -k netsvcs"}}, 7},
        {"upper-case switch", {{7, u"svchost.exe", u"svchost.exe -K netsvcs"}}, 0},
        {"unreadable command line", {{7, u"svchost.exe", std::nullopt}}, 0},
        {"other program", {{7, u"bash", u"bash -k netsvcs"}}, 0},
        {"first of two",
         {{3, u"svchost.exe", u"svchost.exe -k rpcss"},
          {9, u"svchost.exe", u"svchost.exe -k netsvcs"},
          {12, u"svchost.exe", u"svchost.exe -k netsvcs"}},
         9},
    };
    for (const Case& c : cases) {
        sim::SimProcesses processes;
        processes.processes = c.processes;
        EXPECT_EQ(find_service_host(processes, ServiceHostRule{}), c.found) << c.name;
    }
}

TEST(L2tpAtStart, AHostThatDialsL2tpGetsTheSwitchAndOthersKeepTheStore) {
    struct Case {
        const char* name;
        bool host_dials_l2tp;
        std::optional<StoreValue> before;  // nothing: no key at all
        std::optional<StoreValue> after;   // nothing: still no key
    } cases[] = {
        {"first start", true, std::nullopt, StoreValue{std::uint32_t{1}}},
        {"switch off", true, StoreValue{std::uint32_t{0}}, StoreValue{std::uint32_t{1}}},
        {"switch as text", true, StoreValue{text(u"1")}, StoreValue{std::uint32_t{1}}},
        {"already on", true, StoreValue{std::uint32_t{1}}, StoreValue{std::uint32_t{1}}},
        {"no L2TP here", false, std::nullopt, std::nullopt},
        {"no L2TP here, switch off", false, StoreValue{std::uint32_t{0}},
         StoreValue{std::uint32_t{0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MemoryStore store;
        if (c.before) {
            store.create_key(RootKey::LocalMachine, kRasManParametersKey);
            store.write(RootKey::LocalMachine, kRasManParametersKey, u"ProhibitIpSec", *c.before);
        }
        // It returns true in each of these cases. When the host dials L2TP, the switch ends as the
        // number 1, whether it was missing, 0 or the text "1"; otherwise the store is left exactly
        // as it was.
        EXPECT_TRUE(offer_l2tp_at_start(store, c.host_dials_l2tp));
        EXPECT_EQ(c.after.has_value(),
                  store.key_exists(RootKey::LocalMachine, kRasManParametersKey));
        EXPECT_EQ(c.after,
                  store.read(RootKey::LocalMachine, kRasManParametersKey, u"ProhibitIpSec"));
    }
    // A machine-wide store the user may not write: the start goes on, L2TP is not offered.
    sim::MemoryStore read_only;
    read_only.set_read_only(RootKey::LocalMachine, true);
    // On a store it cannot write, it returns false instead of throwing and leaves no key behind.
    EXPECT_FALSE(offer_l2tp_at_start(read_only, true));
    EXPECT_FALSE(read_only.key_exists(RootKey::LocalMachine, kRasManParametersKey));
}

struct PreparationTest : ::testing::Test {
    sim::VirtualEventLoop loop;
    sim::MemoryStore store;
    sim::SimProcesses processes;
    sim::SimServices services;
    L2tpHost host{store, processes, services, loop, ServiceHostRule{}};
};

TEST_F(PreparationTest, WithoutServiceHostOnlyTheSwitchIsWritten) {
    preparel2tp(host);
    EXPECT_EQ(std::get<std::uint32_t>(
                  *store.read(RootKey::LocalMachine, kRasManParametersKey, u"prohibitipsec")),
              1u);
    // With no service host found, the loop is never advanced and no service is asked to start.
    EXPECT_EQ(loop.tick_count(), 0u);
    EXPECT_TRUE(services.requests.empty());
}

TEST_F(PreparationTest, EndsTheHostAndStartsEachServiceTwiceThenPauses) {
    processes.processes = {{9, u"svchost.exe", u"svchost.exe -k netsvcs"},
                           {12, u"svchost.exe", u"svchost.exe -k netsvcs"}};
    services.known = {{u"RasMan", ServiceState::Stopped}, {u"netman", ServiceState::Running}};
    preparel2tp(host);
    // Only the first matching host, pid 9, is ended, even though 12 matches too.
    EXPECT_EQ(processes.terminated, std::vector<int>{9});
    // Unknown services cannot be opened, so only the two known ones are asked, twice each.
    EXPECT_EQ(services.requests, (std::vector<text>{u"start RasMan", u"start RasMan",
                                                    u"start netman", u"start netman"}));
    EXPECT_EQ(services.known[u"RasMan"], ServiceState::Running);
    EXPECT_EQ(loop.tick_count(), 16000u);
}

TEST_F(PreparationTest, UnwritableSwitchReachesTheCaller) {
    store.set_read_only(RootKey::LocalMachine, true);
    // Unlike offer_l2tp_at_start, which returns false on a read-only store, preparel2tp lets the
    // StoreError reach its caller.
    EXPECT_THROW(preparel2tp(host), StoreError);
}

TEST(ServiceManagerTest, AFailedOpenDoesNotStartThePreviousService) {
    sim::SimServices services;
    services.known = {{u"RasMan", ServiceState::Stopped}};
    TServiceManager manager(services);
    EXPECT_FALSE(manager.OpenServiceConnection(u"RasMan")) << "not connected yet";
    ASSERT_TRUE(manager.Connect());
    ASSERT_TRUE(manager.OpenServiceConnection(u"RasMan"));
    // Opening an unknown service fails and drops the RasMan handle opened before it, so the
    // StartService that follows has nothing to start and RasMan stays Stopped.
    EXPECT_FALSE(manager.OpenServiceConnection(u"Missing"));
    EXPECT_FALSE(manager.StartService());
    EXPECT_EQ(services.known[u"RasMan"], ServiceState::Stopped);
}

}  // namespace
}  // namespace qor
