// Putting the host back from the journal at start: each row is a host as a killed client left
// it, and what the replay must leave behind.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "hostnet/host_journal_replay.h"
#include "hostnet/local_dns_journal.h"
#include "hostnet/route_journal.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_host_journal.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_host_leftovers.h"
#include "sim/sim_ipv6_guard.h"
#include "sim/sim_tunnel_dns.h"

namespace qor::test {
namespace {

// Three routing rows that differ only in destination and mask: a default route and two host
// routes. Only kBypass is ever recorded, so kDefault and kOther must survive every replay.
const ForwardRow kDefault{0, 0, 0x0101a8c0, 2, 1, 4, 100, 254};
const ForwardRow kBypass{0x08070605, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};
const ForwardRow kOther{0x0a0a0a0a, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};

struct Host {
    sim::MemoryHostJournal journal;
    sim::MemoryRoutingTable routing;
    sim::SimTunnelDns dns;
    sim::SimIpv6Guard ipv6;
    sim::SimHostLeftovers leftovers;
    sim::MemoryDnsServers dns_servers;
    // undo() gives only routing, DNS and IPv6. full_undo() adds the leftovers and the DNS servers,
    // so entries that need those stay pending under undo().
    HostUndo undo() { return {routing, dns, ipv6}; }
    HostUndo full_undo() { return {routing, dns, ipv6, &leftovers, &dns_servers}; }
};

// Each case records one entry and replays it; the return value is the number of entries still
// pending. A route that is already gone and a guard that is already down count as done even on a
// refusing host. A damaged record is dropped without touching the table, and an unknown facility
// stays pending.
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
    // After a successful replay, this plan leaves the resolver equal to lan.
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
        // One flag makes both the DNS and the IPv6 facilities refuse.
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
        // The condition binds before the '?', so only a refusing host whose resolver was in the
        // tunnel keeps the tunnel resolver.
        EXPECT_EQ(host.dns.current, c.host_refuses && c.dns_tunnelled ? tunnel : lan);
        EXPECT_EQ(host.ipv6.blocked, c.host_refuses && c.ipv6_blocked);
    }
}

// The guard refuses while the route and the DNS entries succeed, so the single entry left pending
// is the guard's, identified by the id that record returned.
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
    // The same journal replays again; once the guard lets go, nothing stays written down.
    EXPECT_EQ(replay_host_journal(host.journal, host.undo()), 0u);
    EXPECT_FALSE(host.ipv6.blocked);
    EXPECT_TRUE(host.journal.pending().empty());
}

// What a killed client's dial-up layer left: its pppd (and what that started), its files in the
// phonebook folder, its server's host route. Each row is the host as the next start finds it.
TEST(HostJournalReplayTest, EndsADialsProcessesAndRemovesItsFilesAndRouteOnly) {
    const std::string folder = "/run/qorclient/peers";
    // changed differs from kServer only in its next hop, so the recorded route no longer matches
    // it and it must stay.
    const ForwardRow kServer{0x0100000a, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};
    ForwardRow changed = kServer;
    changed.next_hop = 0xfe01a8c0;
    struct Case {
        const char* name;
        std::string facility;
        std::string undo;
        std::map<int, std::uint64_t> running;  // pid -> start time, as the host has them now
        // Pids in stubborn do not end when asked.
        std::set<int> stubborn;
        bool files_present;
        bool folder_locked;
        std::vector<ForwardRow> routes_extra;  // beside the default route
        std::vector<int> ended;                // pids asked to end
        std::map<int, std::uint64_t> running_after;
        std::vector<ForwardRow> routes_after;
        std::size_t left;
    };
    // A process record holds a pid and its start time. A pid running with a different start time,
    // or a record whose start time is 0, is left alone and still counts as done. A stubborn
    // process keeps its entry pending, and a record that does not parse is dropped.
    const auto proc = [](int pid, std::uint64_t start) {
        return process_undo_record({pid, start});
    };
    // Only the three names listed here belong to this entry; replay must remove them and nothing
    // else in the folder.
    const std::string files = files_undo_record({folder, {"e.peer", "e.secret", "e.l2tp.conf"}});
    const std::vector<Case> cases = {
        {"pppd alive",
         host_change::kDialProcess,
         proc(700, 5000),
         {{700, 5000}, {1, 1}},
         {},
         false,
         false,
         {},
         {700},
         {{1, 1}},
         {},
         0},
        {"pppd gone",
         host_change::kDialProcess,
         proc(700, 5000),
         {{1, 1}},
         {},
         false,
         false,
         {},
         {},
         {{1, 1}},
         {},
         0},
        {"pid recycled by a later process",
         host_change::kDialProcess,
         proc(700, 5000),
         {{700, 9000}},
         {},
         false,
         false,
         {},
         {},
         {{700, 9000}},
         {},
         0},
        {"start time never read",
         host_change::kDialProcess,
         proc(700, 0),
         {{700, 5000}},
         {},
         false,
         false,
         {},
         {},
         {{700, 5000}},
         {},
         0},
        {"pppd will not end",
         host_change::kDialProcess,
         proc(700, 5000),
         {{700, 5000}},
         {700},
         false,
         false,
         {},
         {700},
         {{700, 5000}},
         {},
         1},
        {"damaged process record",
         host_change::kDialProcess,
         "700",
         {{700, 5000}},
         {},
         false,
         false,
         {},
         {},
         {{700, 5000}},
         {},
         0},
        {"files present", host_change::kDialFiles, files, {}, {}, true, false, {}, {}, {}, {}, 0},
        {"files already gone",
         host_change::kDialFiles,
         files,
         {},
         {},
         false,
         false,
         {},
         {},
         {},
         {},
         0},
        {"files cannot go", host_change::kDialFiles, files, {}, {}, true, true, {}, {}, {}, {}, 1},
        {"file outside its folder",
         host_change::kDialFiles,
         folder + "\n../../etc/passwd\n",
         {},
         {},
         true,
         false,
         {},
         {},
         {},
         {},
         0},
        {"host route present",
         host_change::kRoutes,
         routes_undo_record({kServer}),
         {},
         {},
         false,
         false,
         {kServer},
         {},
         {},
         {},
         0},
        {"host route changed by someone else",
         host_change::kRoutes,
         routes_undo_record({kServer}),
         {},
         {},
         false,
         false,
         {changed},
         {},
         {},
         {changed},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.routing.rows = {kDefault};
        for (const auto& row : c.routes_extra) {
            host.routing.rows.push_back(row);
        }
        host.leftovers.processes = c.running;
        host.leftovers.stubborn = c.stubborn;
        if (c.files_present) {
            // other.peer belongs to another entry and is present whenever files are.
            for (const char* name : {"e.peer", "e.secret", "e.l2tp.conf", "other.peer"}) {
                host.leftovers.files.insert({folder, name});
            }
        }
        if (c.folder_locked) {
            host.leftovers.locked_folders.insert(folder);
        }
        host.journal.record(c.facility, c.undo);

        EXPECT_EQ(replay_host_journal(host.journal, host.full_undo()), c.left);

        EXPECT_EQ(host.journal.pending().size(), c.left);
        EXPECT_EQ(host.leftovers.ended, c.ended);
        EXPECT_EQ(host.leftovers.processes, c.running_after);
        auto rows_after = std::vector<ForwardRow>{kDefault};
        rows_after.insert(rows_after.end(), c.routes_after.begin(), c.routes_after.end());
        EXPECT_EQ(host.routing.rows, rows_after);
        // Only the entry's own files go; another entry's stays.
        const bool removable = c.files_present && !c.folder_locked && c.undo == files;
        // No files present gives 0. A removal that works leaves only other.peer, so 1. A locked
        // folder or a refused record leaves all 4.
        EXPECT_EQ(host.leftovers.files.size(), !c.files_present ? 0u : removable ? 1u : 4u);
        if (c.files_present) {
            EXPECT_EQ(host.leftovers.files.count({folder, "other.peer"}), 1u);
        }
    }
}

// The first replay lacks the leftovers facility, so only the route goes, and the process and both
// file entries stay pending. The full replay then ends the process and removes both files.
TEST(HostJournalReplayTest, ADialIsUndoneProcessFirstThenRouteThenFiles) {
    const ForwardRow kServer{0x0100000a, 0xffffffff, 0x0101a8c0, 2, 1, 4, 100, 254};
    Host host;
    host.routing.rows = {kDefault, kServer};
    host.leftovers.processes = {{700, 5000}};
    host.leftovers.files = {{"/p", "e.peer"}, {"/p", "e.up"}};
    host.journal.record(host_change::kDialFiles, files_undo_record({"/p", {"e.peer"}}));
    host.journal.record(host_change::kDialFiles, files_undo_record({"/p", {"e.up"}}));
    host.journal.record(host_change::kRoutes, routes_undo_record({kServer}));
    host.journal.record(host_change::kDialProcess, process_undo_record({700, 5000}));
    // A start that cannot reach processes and files leaves them to one that can.
    EXPECT_EQ(replay_host_journal(host.journal, host.undo()), 3u);
    EXPECT_EQ(host.routing.rows, std::vector<ForwardRow>{kDefault});
    EXPECT_EQ(host.leftovers.processes.size(), 1u);

    EXPECT_EQ(replay_host_journal(host.journal, host.full_undo()), 0u);
    EXPECT_EQ(host.leftovers.ended, std::vector<int>{700});
    EXPECT_TRUE(host.leftovers.processes.empty());
    EXPECT_TRUE(host.leftovers.files.empty());
}

// Each kLocalDns entry names an adapter and the servers to put back. A write happens only when the
// current servers differ, and a start without the DNS servers facility keeps the entry pending.
TEST(HostJournalReplayTest, PutsTheLocalAdaptersServersBack) {
    struct Case {
        const char* name;
        text servers_now;
        bool reachable;  // the start has the DNS servers facility
        std::size_t left;
        text servers_after;
    };
    const std::vector<Case> cases = {
        {"changed by the client", u"8.8.8.8,8.8.4.4", true, 0, u"10.0.0.1,10.0.0.2"},
        {"already back", u"10.0.0.1,10.0.0.2", true, 0, u"10.0.0.1,10.0.0.2"},
        {"no facility at this start", u"8.8.8.8", false, 1, u"8.8.8.8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.dns_servers.adapters[u"eth0"].static_servers = c.servers_now;
        host.journal.record(host_change::kLocalDns,
                            local_dns_undo_record({u"eth0", u"10.0.0.1,10.0.0.2"}));
        EXPECT_EQ(replay_host_journal(host.journal, c.reachable ? host.full_undo() : host.undo()),
                  c.left);
        EXPECT_EQ(host.dns_servers.adapters[u"eth0"].static_servers, c.servers_after);
        // A replay that finds the servers already back writes nothing.
        EXPECT_EQ(host.dns_servers.writes.size(), c.servers_now != c.servers_after ? 1u : 0u);
    }
    // An empty server list survives the round trip, and a record with only an adapter name and no
    // servers part is refused.
    EXPECT_EQ(parse_local_dns_undo_record(local_dns_undo_record({u"eth0", u""})),
              (LocalDnsMark{u"eth0", u""}));
    EXPECT_FALSE(parse_local_dns_undo_record("eth0"));
}

// Two rows read back in their recorded order. The damaged forms have too few fields, too many, a
// number too large, and fields that are not numbers; each is refused as a whole.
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
