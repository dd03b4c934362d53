// The helper's own journal: every change it makes for a caller is written down while it stands
// and struck off once undone (here by the caller leaving the bus); a helper that starts over a
// journal an earlier one left (it crashed or was killed) puts the host back before it serves.

#include <memory>

#include "bus_departure.h"
#include "helper/helper_journal.h"
#include "helper_fixture.h"
#include "hostnet/route_journal.h"

namespace qor::helper_test {
namespace {

using HelperJournalTest = HelperBusTest;

// The host route these tests seed and expect back once changes are undone; the AddRoute calls
// below reuse its third and fourth values, so the table takes theirs as a second, different row.
const ForwardRow kDefaultRoute{0, 0, 0xfe00a8c0u, 2, 0, 0, 0, 0};

// Collects each change's facility in journal order, so a single comparison checks both which
// facilities were written down and the order they were written in; no changes give an empty
// vector.
std::vector<std::string> facilities(const std::vector<HostChange>& changes) {
    std::vector<std::string> out;
    for (const auto& change : changes) {
        out.push_back(change.facility);
    }
    return out;
}

// Five calls from one client each write one journal record; dropping that client's bus connection
// must undo all five and strike every record off.
TEST_F(HelperJournalTest, EveryChangeStandsWrittenDownUntilItsCallerLeaves) {
    helper.on_helper([](HelperStandIns& h) {
        h.routing.rows = {kDefaultRoute};
        h.dns.adapters[u"eth0"].static_servers = u"192.168.0.1";
    });
    auto client = std::make_unique<RawClient>(bus.address());
    ASSERT_TRUE(client->put_entry("line1", helper_bus::entry_to_fields(pptp_entry())));
    // Dial needs the entry put just before it; first() reads the reply's first value, and 0 is
    // dial-up success.
    ASSERT_TRUE(client->call(helper_bus::kDialupInterface, "Dial", "sss", "line1", "bob", "pw"));
    ASSERT_EQ(client->first(), 0);
    ASSERT_TRUE(client->call(helper_bus::kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0900000au,
                             0xffffffffu, 0xfe00a8c0u, 2u, 0u, 0u, 0u, 0u));
    ASSERT_TRUE(
        client->call(helper_bus::kDnsInterface, "SetStaticServers", "ss", "eth0", "10.8.8.8"));
    ASSERT_TRUE(client->call(helper_bus::kIpv6GuardInterface, "Block", ""));
    ASSERT_TRUE(
        client->call(helper_bus::kTunnelDnsInterface, "Apply", "sas", "ppp0", 1, "10.9.0.1"));
    // Records follow call order (Dial, AddRoute, SetStaticServers, Block, Apply); the dial's undo
    // is the entry name, and the DNS servers' undo is the adapter and its previous servers joined
    // by a newline.
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_EQ(facilities(h.journal.changes),
                  (std::vector<std::string>{helper::helper_change::kDial, host_change::kRoutes,
                                            helper::helper_change::kDnsServers,
                                            host_change::kIpv6Guard, host_change::kDns}));
        EXPECT_EQ(h.journal.changes[0].undo, "line1");
        EXPECT_EQ(h.journal.changes[2].undo, "eth0\n192.168.0.1");
    });

    // The watch is made while the client is still connected, so it can see the name leave; the
    // checks below run only after helper_heard reports the departure.
    DepartureWatch watch(bus.address(), client->unique_name());
    client.reset();
    ASSERT_TRUE(watch.helper_heard());
    // Every change is back: no connection, only the seeded route, eth0's seeded servers, no IPv6
    // block, tunnel DNS on eth0, and an empty journal.
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_TRUE(h.journal.changes.empty());
        EXPECT_TRUE(h.dialup.GetConnection().empty());
        EXPECT_EQ(h.routing.rows, std::vector<ForwardRow>{kDefaultRoute});
        EXPECT_EQ(h.dns.adapters[u"eth0"].static_servers, u"192.168.0.1");
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_EQ(h.tunnel_dns.current.interface_name, "eth0");
    });
}

TEST_F(HelperJournalTest, ARefusedOrFailedChangeLeavesNothingWrittenDown) {
    RawClient client(bus.address());
    // A route the checks refuse and a dial of an entry nobody wrote.
    ASSERT_TRUE(client.call(helper_bus::kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0900000au,
                            0xff00ff00u, 0u, 2u, 0u, 0u, 0u, 0u));
    // first('b') reads the answer as a boolean; the bus call succeeds, but AddRoute answers false
    // for this mask and zero third value.
    EXPECT_EQ(client.first('b'), 0);
    ASSERT_TRUE(client.call(helper_bus::kDialupInterface, "Dial", "sss", "none", "bob", "pw"));
    EXPECT_NE(client.first(), 0);
    // A route the table refuses (the stand-in refuses a second copy of a row).
    helper.on_helper([](HelperStandIns& h) { h.routing.rows = {kDefaultRoute}; });
    ASSERT_TRUE(client.call(helper_bus::kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0u, 0u,
                            0xfe00a8c0u, 2u, 0u, 0u, 0u, 0u));
    // on_helper hands back the lambda's result; none of the three calls may leave a record behind.
    EXPECT_TRUE(helper.on_helper([](HelperStandIns& h) { return h.journal.changes; }).empty());
}

// The host and journal are seeded in the constructor's callback, before the helper serves, so
// start-up finds the six readable records plus a damaged one and must undo what they describe
// before serving() turns true.
TEST(HelperJournalStartTest, StartPutsBackWhatAnEarlierHelperLeftBeforeServing) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot be started here";
    }
    StandInAuthority authority(bus.address());
    // The same row the first test adds through AddRoute, here left in the table by the earlier
    // helper.
    const ForwardRow left_route{0x0900000au, 0xffffffffu, 0xfe00a8c0u, 2, 0, 0, 0, 0};
    // The host as a killed helper left it, with its journal.
    HelperUnderTest helper(bus.address(), dial_at_once(), DialClock::Real, [&](HelperStandIns& h) {
        h.routing.rows = {kDefaultRoute, left_route};
        h.journal.record(host_change::kRoutes, routes_undo_record({left_route}));
        h.dns.adapters[u"eth0"].static_servers = u"10.8.8.8";
        h.journal.record(helper::helper_change::kDnsServers,
                         helper::dns_servers_record("eth0", u"192.168.0.1"));
        h.journal.record(host_change::kIpv6Guard, *h.ipv6_guard.plan());
        h.ipv6_guard.block("table");
        const auto plan = h.tunnel_dns.plan("ppp0");
        h.journal.record(host_change::kDns, *plan);
        h.tunnel_dns.apply(*plan, {"10.9.0.1"});
        h.dialup.PutAllEntryProps(u"left", pptp_entry());
        h.journal.record(helper::helper_change::kDial, "left");
        // The dial's pppd, which outlived the helper, as its dial-up layer wrote it down.
        h.leftovers.processes[700] = 5000;
        h.journal.record(host_change::kDialProcess, process_undo_record({700, 5000}));
        // A record damaged beyond reading stays for a person to look at.
        h.journal.record(helper::helper_change::kDnsServers, "eth0 without its servers");
    });
    ASSERT_TRUE(helper.serving());
    helper.on_helper([&](HelperStandIns& h) {
        EXPECT_EQ(h.routing.rows, std::vector<ForwardRow>{kDefaultRoute});
        EXPECT_EQ(h.dns.adapters[u"eth0"].static_servers, u"192.168.0.1");
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_EQ(h.tunnel_dns.current, (sim::SimTunnelDns::Resolver{{"192.168.1.1"}, "eth0"}));
        RasEntry entry;
        // The dialled entry is deleted, not just hung up: reading it gives
        // CannotFindPhonebookEntry.
        EXPECT_EQ(h.dialup.GetEntryProps(u"left", entry), ras_error::CannotFindPhonebookEntry);
        EXPECT_EQ(h.leftovers.ended, std::vector<int>{700});
        // The six readable records are struck off; only the damaged one remains, with its text
        // unchanged.
        ASSERT_EQ(h.journal.changes.size(), 1u);
        EXPECT_EQ(h.journal.changes[0].undo, "eth0 without its servers");
    });
}

// With the client still on the bus, stopping the helper must itself undo the client's four
// changes.
TEST(HelperJournalStopTest, AStoppedHelperLeavesNoCallersChangeBehind) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot be started here";
    }
    StandInAuthority authority(bus.address());
    auto helper = std::make_unique<HelperUnderTest>(bus.address(), dial_at_once());
    ASSERT_TRUE(helper->serving());
    helper->on_helper([](HelperStandIns& h) { h.routing.rows = {kDefaultRoute}; });
    RawClient client(bus.address());
    ASSERT_TRUE(client.put_entry("line1", helper_bus::entry_to_fields(pptp_entry())));
    ASSERT_TRUE(client.call(helper_bus::kDialupInterface, "Dial", "sss", "line1", "bob", "pw"));
    ASSERT_TRUE(client.call(helper_bus::kRoutesInterface, "AddRoute", "(uuuuuuuu)", 0x0900000au,
                            0xffffffffu, 0xfe00a8c0u, 2u, 0u, 0u, 0u, 0u));
    ASSERT_TRUE(client.call(helper_bus::kIpv6GuardInterface, "Block", ""));
    ASSERT_TRUE(
        client.call(helper_bus::kTunnelDnsInterface, "Apply", "sas", "ppp0", 1, "10.9.0.1"));
    // Four records, one each for Dial, AddRoute, Block and Apply.
    ASSERT_EQ(helper->on_helper([](HelperStandIns& h) { return h.journal.changes.size(); }), 4u);

    // The client is still on the bus: only the helper's stop puts the host back.
    bool looked = false;
    // The check runs on the host state after the helper stops; looked proves it ran, since a
    // callback that never ran would pass silently.
    helper->after_stop([&](HelperStandIns& h) {
        looked = true;
        EXPECT_TRUE(h.dialup.GetConnection().empty());
        EXPECT_EQ(h.routing.rows, std::vector<ForwardRow>{kDefaultRoute});
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_EQ(h.tunnel_dns.current.interface_name, "eth0");
        EXPECT_TRUE(h.journal.changes.empty());
    });
    // Destroying the HelperUnderTest stops the helper, and that stop is the only thing here that
    // triggers the undo.
    helper.reset();
    EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace qor::helper_test
