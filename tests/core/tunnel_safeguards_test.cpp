// The full tunnel's safeguards: each change is written down before it is made, struck off once
// undone, and a connection puts them up and takes them down at the right moments.
#include <gtest/gtest.h>

#include "connection_fixture.h"
#include "hostnet/address_text.h"
#include "hostnet/dns_config.h"
#include "hostnet/host_journal_replay.h"
#include "hostnet/tunnel_safeguards.h"

namespace qor::test {
namespace {

// A guard that notes how much of the journal was written when it was asked to act.
class WatchedGuard : public sim::SimIpv6Guard {
public:
    // Keeps a reference to the journal, which must outlive the guard; Safeguarded declares the
    // journal first so that it does.
    explicit WatchedGuard(const sim::MemoryHostJournal& journal) : journal_(journal) {}
    bool block(const std::string& plan) override {
        // Counted before handing on to the base class, so a value of 1 shows the journal entry was
        // written before the block was made.
        written_before_block = journal_.changes.size();
        return SimIpv6Guard::block(plan);
    }
    std::size_t written_before_block = 0;

private:
    const sim::MemoryHostJournal& journal_;
};

// Members are built in declaration order, so the journal, dns and ipv6 exist before
// TunnelSafeguards takes references to them.
struct Safeguarded {
    sim::MemoryHostJournal journal;
    sim::SimTunnelDns dns;
    WatchedGuard ipv6{journal};
    TunnelSafeguards safeguards{journal, dns, ipv6};
};

TEST(TunnelSafeguardsTest, WritesBeforeChangingAndStrikesOffAfterUndoing) {
    Safeguarded s;
    ASSERT_TRUE(s.safeguards.guard_ipv6());
    EXPECT_EQ(s.ipv6.written_before_block, 1u);
    ASSERT_TRUE(s.safeguards.resolve_through("ppp0", {"10.9.0.1", "10.9.0.2"}));
    EXPECT_EQ(s.dns.current.interface_name, "ppp0");
    ASSERT_EQ(s.journal.changes.size(), 2u);
    // The DNS entry comes second, after the IPv6 entry that guard_ipv6 wrote.
    EXPECT_EQ(s.journal.changes[1].facility, host_change::kDns);
    // The saved resolver travels in the journal, not only in memory.
    EXPECT_NE(s.journal.changes[1].undo.find("192.168.1.1"), std::string::npos);
    // A second guard_ipv6 still returns true, but it neither blocks again nor adds an entry.
    EXPECT_TRUE(s.safeguards.guard_ipv6());
    EXPECT_EQ(s.ipv6.blocks, 1) << "a guard that is up is not put up twice";

    s.safeguards.restore_all();
    EXPECT_EQ(s.dns.current, (sim::SimTunnelDns::Resolver{{"192.168.1.1"}, "eth0"}));
    EXPECT_FALSE(s.ipv6.blocked);
    EXPECT_TRUE(s.journal.changes.empty());
}

// Two resolve_through calls leave one entry, and restoring brings back eth0. The saved state is
// therefore the host's own and not the first tunnel's.
TEST(TunnelSafeguardsTest, ANewChoiceOfServersStartsFromTheHostsOwn) {
    Safeguarded s;
    ASSERT_TRUE(s.safeguards.resolve_through("ppp0", {"10.9.0.1"}));
    ASSERT_TRUE(s.safeguards.resolve_through("ppp1", {"10.8.0.1"}));
    ASSERT_EQ(s.journal.changes.size(), 1u);
    s.safeguards.restore_dns();
    EXPECT_EQ(s.dns.current.interface_name, "eth0") << "not the first tunnel's servers";
}

// When the IPv6 guard is unavailable or refuses, and when no servers are given, the calls return
// false and write no entry.
TEST(TunnelSafeguardsTest, RefusedOrImpossibleChangesLeaveNothingWrittenDown) {
    Safeguarded s;
    s.ipv6.available = false;
    s.dns.refuse = false;
    EXPECT_FALSE(s.safeguards.guard_ipv6());
    EXPECT_FALSE(s.safeguards.resolve_through("ppp0", {}));
    EXPECT_TRUE(s.journal.changes.empty());
    s.ipv6.available = true;
    s.ipv6.refuse = true;
    EXPECT_FALSE(s.safeguards.guard_ipv6());
    EXPECT_FALSE(s.ipv6.blocked);
    EXPECT_TRUE(s.journal.changes.empty());
}

// Drops a TunnelSafeguards without restoring anything, then replays the journal the way a fresh
// start would.
TEST(TunnelSafeguardsTest, AKilledClientsChangesComeBackAtTheNextStart) {
    sim::MemoryHostJournal journal;
    sim::SimTunnelDns dns;
    sim::SimIpv6Guard ipv6;
    sim::MemoryRoutingTable routing;
    {
        // Scoped so the object is destroyed while the block and the resolver change are still in
        // place.
        TunnelSafeguards killed(journal, dns, ipv6);
        killed.guard_ipv6();
        killed.resolve_through("ppp0", {"10.9.0.1"});
    }  // gone without restoring anything
    // Destroying the object lifted nothing; the replay has to do it.
    ASSERT_TRUE(ipv6.blocked);
    // Here the replay returns 0 and undoes both the block and the resolver change.
    EXPECT_EQ(replay_host_journal(journal, HostUndo{routing, dns, ipv6}), 0u);
    EXPECT_FALSE(ipv6.blocked);
    EXPECT_EQ(dns.current, (sim::SimTunnelDns::Resolver{{"192.168.1.1"}, "eth0"}));
}

// With no settings key the guard is on; a stored 0 turns it off and a stored 1 turns it back on.
TEST(TunnelSafeguardsTest, TheIpv6GuardSwitchIsOnUnlessTurnedOff) {
    sim::MemoryStore store;
    EXPECT_TRUE(ipv6_guard_enabled(store));
    store.create_key(RootKey::LocalMachine, kTunnelSettingsKey);
    store.write(RootKey::LocalMachine, kTunnelSettingsKey, kIpv6GuardValue, std::uint32_t{0});
    EXPECT_FALSE(ipv6_guard_enabled(store));
    store.write(RootKey::LocalMachine, kTunnelSettingsKey, kIpv6GuardValue, std::uint32_t{1});
    EXPECT_TRUE(ipv6_guard_enabled(store));
}

TEST(TunnelSafeguardsTest, DnsServerListSplitsAtCommasAndSpaces) {
    EXPECT_EQ(dns_server_list(u"10.0.0.1,10.0.0.2"),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(dns_server_list(u" 10.0.0.1 ,, "), std::vector<std::string>{"10.0.0.1"});
    EXPECT_TRUE(dns_server_list(u"").empty());
}

// The connection puts the safeguards up and takes them down.
TEST_F(ConnectionTest, ConnectedTunnelCarriesDnsAndBlocksIpv6UntilDisconnect) {
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(host.ipv6_guard.blocked);
    EXPECT_EQ(host.tunnel_dns.current, (sim::SimTunnelDns::Resolver{{"10.0.0.1"}, "ppp0"}));
    EXPECT_EQ(host.host_journal.changes.size(), 2u);

    // Disconnecting takes both safeguards down and leaves the journal empty.
    window->btn_disconn.click();
    EXPECT_FALSE(host.ipv6_guard.blocked);
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "eth0");
    EXPECT_TRUE(host.host_journal.changes.empty());
}

TEST_F(ConnectionTest, TheIpv6GuardStaysUpThroughADropAndItsRedial) {
    // With redial_on "2" and 15 seconds set, the drop is followed by one counted redial after 20
    // seconds, and the link is up again 2 seconds later.
    app->settings.redial_on = u"2";
    app->settings.redial_secs = u"15";
    connect_line(u"hk1");
    dialup.drop(app->connection.ras_handle);
    loop.advance(20000);
    ASSERT_EQ(app->connection.redial_count, 1);
    EXPECT_FALSE(app->connection.vpn_connected);
    // The IPv6 block stays up between the drop and the reconnect, while the DNS change goes away
    // with the dropped link.
    EXPECT_TRUE(host.ipv6_guard.blocked) << "while the redial runs";
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "eth0") << "the dropped link's DNS went";
    loop.advance(2000);
    ASSERT_TRUE(app->connection.vpn_connected);
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "ppp0");
    // Still one block in total: the reconnect keeps the guard that was already up instead of
    // raising it again.
    EXPECT_EQ(host.ipv6_guard.blocks, 1);
}

TEST_F(ConnectionTest, ADropWithoutRedialLiftsTheIpv6Guard) {
    // With redial_on "1" no redial follows the drop, so both safeguards come down and the journal
    // empties.
    app->settings.redial_on = u"1";
    connect_line(u"hk1");
    dialup.drop(app->connection.ras_handle);
    loop.advance(20000);
    EXPECT_FALSE(host.ipv6_guard.blocked);
    EXPECT_TRUE(host.host_journal.changes.empty());
}

TEST_F(ConnectionTest, AFailedDialWithRedialOffLiftsTheIpv6Guard) {
    app->settings.redial_on = u"1";
    sim::ServerScript refused;
    refused.outcome = sim::ServerScript::Outcome::Fail;
    refused.error_code = 691;
    dialup.set_script(u"10.0.0.1", refused);
    connect_line(u"hk1");
    loop.advance(120000);
    ASSERT_FALSE(app->connection.vpn_connected);
    EXPECT_EQ(host.ipv6_guard.blocks, 1) << "the dial raised the guard";
    EXPECT_FALSE(host.ipv6_guard.blocked) << "no redial follows, so nothing may stay blocked";
    EXPECT_TRUE(host.host_journal.changes.empty());
}

TEST_F(ConnectionTest, ClosingWhileConnectedPutsTheHostBack) {
    // FormClose while connected ends the program and undoes both host changes.
    connect_line(u"hk1");
    ASSERT_TRUE(host.ipv6_guard.blocked);
    window->FormClose();
    EXPECT_TRUE(app->exited());
    EXPECT_FALSE(host.ipv6_guard.blocked);
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "eth0");
    EXPECT_TRUE(host.host_journal.changes.empty());
}

TEST_F(ConnectionTest, TheIpv6GuardCanBeTurnedOff) {
    // A stored 0 under the tunnel settings key keeps the IPv6 block off, while DNS still moves to
    // ppp0.
    host.store.create_key(RootKey::LocalMachine, kTunnelSettingsKey);
    host.store.write(RootKey::LocalMachine, kTunnelSettingsKey, kIpv6GuardValue, std::uint32_t{0});
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    EXPECT_FALSE(host.ipv6_guard.blocked);
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "ppp0");
}

// The DNS choices of the preferences: the VPN adapter's servers become the tunnel's resolver's,
// and the local adapter's change is written down so that neither a close nor a crash keeps it.
class DnsChoiceTest : public ConnectionTest {
protected:
    DnsChoiceTest() {
        // Turns a dotted literal into the address value that the routing simulation stores.
        const auto addr = [](const char* dotted) { return *dotted_to_address(from_utf8(dotted)); };
        host.routing.adapter_list = {
            {u"eth0", 2, {{addr("192.168.1.20"), addr("255.255.255.0")}}, {addr("192.168.1.1")}},
        };
        host.dns_servers.adapters[u"eth0"] = {u"10.0.0.53", u"192.168.1.1"};
        // The route list's first slot names the local gateway, as the global mode's list does.
        app->routerlist[0] = {u"5.6.7.8", u"255.255.255.255", u"192.168.1.1"};
    }
    // The tunnel's adapter once the dial is up: it holds the client address.
    void vpn_adapter_up() {
        const auto client = dotted_to_address(conn->client_address());
        // An ASSERT inside a void helper returns only from the helper, not from the test that
        // called it.
        ASSERT_TRUE(client);
        // ppp0 carries the client address with an all-ones mask and no gateway.
        host.routing.adapter_list.push_back({u"ppp0", 9, {{*client, 0xffffffffu}}, {}});
    }
    using Resolver = sim::SimTunnelDns::Resolver;
};

TEST_F(DnsChoiceTest, TheUsersServersReplaceTheFarEndsInTheTunnelWhileConnected) {
    app->settings.redial_on = u"2";
    app->settings.redial_secs = u"15";
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    vpn_adapter_up();
    ASSERT_EQ(host.tunnel_dns.current, (Resolver{{"10.0.0.1"}, "ppp0"}));

    // The user's servers replace the far end's on ppp0 and dns_changed becomes "2", while nothing
    // is written to the adapter settings in dns_servers.
    window->dns().setvpndns(u"8.8.8.8,8.8.4.4");
    EXPECT_EQ(host.tunnel_dns.current, (Resolver{{"8.8.8.8", "8.8.4.4"}, "ppp0"}));
    EXPECT_EQ(app->dns_state.dns_changed, u"2");
    EXPECT_TRUE(host.dns_servers.writes.empty()) << "the adapter settings are the tunnel's";

    // A drop and its redial keep the user's choice.
    dialup.drop(app->connection.ras_handle);
    // 20 seconds cover the drop and the redial, and 2 more cover the reconnect.
    loop.advance(20000);
    loop.advance(2000);
    ASSERT_TRUE(app->connection.vpn_connected);
    EXPECT_EQ(host.tunnel_dns.current, (Resolver{{"8.8.8.8", "8.8.4.4"}, "ppp0"}));

    // No static servers for the VPN adapter: the far end's again.
    window->dns().setvpndns(u"aa");
    // "aa" holds no address, so the resolver goes back to the far end's 10.0.0.1.
    EXPECT_EQ(host.tunnel_dns.current, (Resolver{{"10.0.0.1"}, "ppp0"}));

    window->btn_disconn.click();
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "eth0");
    EXPECT_TRUE(host.host_journal.changes.empty());
}

TEST_F(DnsChoiceTest, AChoiceWhileDisconnectedReachesNoTunnel) {
    // Set while disconnected, the choice reaches no tunnel, and a later connect uses the far end's
    // server.
    window->dns().setvpndns(u"8.8.8.8");
    EXPECT_EQ(host.tunnel_dns.current.interface_name, "eth0");
    connect_line(u"hk1");
    EXPECT_EQ(host.tunnel_dns.current, (Resolver{{"10.0.0.1"}, "ppp0"}));
}

TEST_F(DnsChoiceTest, TheLocalAdaptersChangeIsWrittenDownAndUndoneAtCloseOrAfterACrash) {
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "killed, then started again" : "closed");
        // Set again each round so both rounds start from the same host setting.
        host.dns_servers.adapters[u"eth0"].static_servers = u"10.0.0.53";
        window->dns().setlocaldns(u"8.8.8.8,8.8.4.4");
        window->dns().setlocaldns(u"114.114.114.119");
        EXPECT_EQ(host.dns_servers.adapters[u"eth0"].static_servers, u"114.114.114.119");
        ASSERT_EQ(host.host_journal.changes.size(), 1u) << "the first change names the host's own";
        EXPECT_EQ(host.host_journal.changes[0].facility, host_change::kLocalDns);
        if (crash) {
            EXPECT_EQ(0u,
                      replay_host_journal(host.host_journal,
                                          HostUndo{host.routing, host.tunnel_dns, host.ipv6_guard,
                                                   &host.host_leftovers, &host.dns_servers}));
        } else {
            window->FormClose();
        }
        EXPECT_EQ(host.dns_servers.adapters[u"eth0"].static_servers, u"10.0.0.53");
        EXPECT_TRUE(host.host_journal.changes.empty());
    }
}

TEST_F(DnsChoiceTest, TheUsersRestoreStrikesTheChangeOff) {
    // getlocaldns saves the current servers; restore later puts them back and strikes the journal
    // entry off.
    window->dns().getlocaldns();
    ASSERT_EQ(app->dns_state.saved_dns, u"10.0.0.53");
    window->dns().setlocaldns(u"8.8.8.8");
    ASSERT_EQ(host.host_journal.changes.size(), 1u);
    window->dns().restore();
    EXPECT_EQ(host.dns_servers.adapters[u"eth0"].static_servers, u"10.0.0.53");
    EXPECT_TRUE(host.host_journal.changes.empty());
}

}  // namespace
}  // namespace qor::test
