// Putting the host back from the journal at start: each row is a host as a killed client left
// it, and what the replay must leave behind.
#include <gtest/gtest.h>

#include "hostnet/host_journal_replay.h"
#include "hostnet/route_journal.h"
#include "sim/memory_host_journal.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_ipv6_guard.h"
#include "sim/sim_tunnel_dns.h"

namespace qor::test {
namespace {

const ForwardRow kDefault{0, 0, 0x0101a8c0, 2, 1, 4, 100, 254};
const ForwardRow kBypass{0x08070605, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};
const ForwardRow kOther{0x0a0a0a0a, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};

struct Host {
    sim::MemoryHostJournal journal;
    sim::MemoryRoutingTable routing;
    sim::SimTunnelDns dns;
    sim::SimIpv6Guard ipv6;
    HostUndo undo() { return {routing, dns, ipv6}; }
};

TEST(HostJournalReplayTest, PutsEachKindOfChangeBack) {
    const sim::SimTunnelDns::Resolver lan{{"192.168.1.1"}, "eth0"};
    const sim::SimTunnelDns::Resolver tunnel{{"10.9.0.1"}, "ppp0"};
    struct Case {
        const char* name;
        std::string facility;
        std::string undo;
        bool route_present;  // the added route is still in the table
        bool dns_tunnelled;  // the resolver still points into the tunnel
        bool ipv6_blocked;   // the guard is still up
        bool host_refuses;   // the DNS and IPv6 facilities refuse every change
        std::size_t left;    // entries still written down afterwards
    };
    const std::string lan_plan = "ppp0 eth0 192.168.1.1";
    const std::vector<Case> cases = {
        {"route still there", host_change::kRoutes, routes_undo_record({kBypass}), true, false,
         false, false, 0},
        {"route already gone", host_change::kRoutes, routes_undo_record({kBypass}), false, false,
         false, false, 0},
        {"damaged route record", host_change::kRoutes, "5 x\n", true, false, false, false, 0},
        {"resolver in the tunnel", host_change::kDns, lan_plan, false, true, false, false, 0},
        {"resolver refuses", host_change::kDns, lan_plan, false, true, false, true, 1},
        {"guard up", host_change::kIpv6Guard, "table", false, false, true, false, 0},
        {"guard cannot come down", host_change::kIpv6Guard, "table", false, false, true, true, 1},
        {"guard already down", host_change::kIpv6Guard, "table", false, false, false, true, 0},
        {"unknown facility", "firewall", "x", false, false, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.routing.rows = {kDefault, kOther};
        if (c.route_present) {
            host.routing.rows.push_back(kBypass);
        }
        host.dns.current = c.dns_tunnelled ? tunnel : lan;
        host.ipv6.blocked = c.ipv6_blocked;
        host.dns.refuse = host.ipv6.refuse = c.host_refuses;
        host.journal.record(c.facility, c.undo);

        EXPECT_EQ(replay_host_journal(host.journal, host.undo()), c.left);

        EXPECT_EQ(host.journal.pending().size(), c.left);
        // Only the recorded route goes; a damaged record names none and is dropped.
        const bool damaged = c.undo == "5 x\n";
        auto expected_rows = std::vector<ForwardRow>{kDefault, kOther};
        if (damaged) {
            expected_rows.push_back(kBypass);
        }
        EXPECT_EQ(host.routing.rows, expected_rows);
        EXPECT_EQ(host.dns.current, c.host_refuses && c.dns_tunnelled ? tunnel : lan);
        EXPECT_EQ(host.ipv6.blocked, c.host_refuses && c.ipv6_blocked);
    }
}

TEST(HostJournalReplayTest, UndoesNewestFirstAndKeepsOnlyWhatFailed) {
    Host host;
    host.routing.rows = {kDefault, kBypass};
    host.ipv6.blocked = true;
    host.ipv6.refuse = true;
    host.dns.current = {{"10.9.0.1"}, "ppp0"};
    host.journal.record(host_change::kRoutes, routes_undo_record({kBypass}));
    const auto guard = host.journal.record(host_change::kIpv6Guard, "table");
    host.journal.record(host_change::kDns, "ppp0 eth0 192.168.1.1");

    EXPECT_EQ(replay_host_journal(host.journal, host.undo()), 1u);
    ASSERT_EQ(host.journal.pending().size(), 1u);
    EXPECT_EQ(host.journal.pending()[0].id, guard);
    EXPECT_EQ(host.routing.rows, std::vector<ForwardRow>{kDefault});
    EXPECT_EQ(host.dns.current.interface_name, "eth0");

    // The next start tries again, and a host that lets go settles the rest.
    host.ipv6.refuse = false;
    EXPECT_EQ(replay_host_journal(host.journal, host.undo()), 0u);
    EXPECT_FALSE(host.ipv6.blocked);
    EXPECT_TRUE(host.journal.pending().empty());
}

TEST(RouteJournalTest, RecordReadsBackAndRejectsDamage) {
    const auto record = routes_undo_record({kBypass, kOther});
    const auto rows = parse_routes_undo_record(record);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].destination, kBypass.destination);
    EXPECT_EQ((*rows)[1].next_hop, kOther.next_hop);
    for (const char* damaged : {"1 2 3\n", "1 2 3 4 5\n", "1 2 3 99999999999\n", "a b c d\n"}) {
        EXPECT_FALSE(parse_routes_undo_record(damaged)) << damaged;
    }
}

}  // namespace
}  // namespace qor::test
