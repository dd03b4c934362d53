/*
 * Tests DnsConfig, which reads, changes and restores adapter DNS servers through an in-memory
 * routing table and DNS server store. For local DNS it picks the first adapter whose gateway
 * equals routerlist[0]'s gateway. For VPN DNS it picks the first adapter whose address range
 * contains the client address. DnsState keeps the saved servers, their source marker and a changed
 * marker. getlocaldns has to run before setlocaldns for restore to have anything to write back,
 * and nothing happens while slot zero has no destination.
 */
#include "hostnet/dns_config.h"

#include <gtest/gtest.h>

#include "hostnet/address_text.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_routing_table.h"

namespace qor {
namespace {

// The optional is dereferenced without a check, so each address given here has to be valid dotted
// text.
ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

// Each adapter gets index 0 and one address with its mask; an empty gateway text leaves the
// gateway list empty.
Adapter adapter(const char16_t* name, const char* address, const char* mask, const char* gateway) {
    Adapter a{name, 0, {{addr(address), addr(mask)}}, {}};
    if (*gateway != '\0') {
        a.gateways.push_back(addr(gateway));
    }
    return a;
}

class DnsConfigTest : public ::testing::Test {
protected:
    DnsConfigTest() {
        table.adapter_list = {
            adapter(u"eth0", "192.168.1.20", "255.255.255.0", "192.168.1.1"),
            adapter(u"eth1", "192.168.1.21", "255.255.255.0", "192.168.1.1"),
            adapter(u"ppp1", "10.8.0.50", "255.255.255.0", ""),
            adapter(u"ppp0", "10.8.0.5", "255.255.255.255", ""),
        };
        routerlist[0] = {u"203.0.113.7", u"255.255.255.255", u"192.168.1.1"};
    }
    using Writes = std::vector<std::pair<text, text>>;

    sim::MemoryRoutingTable table;
    sim::MemoryDnsServers dns;
    Tmyrouters routerlist;
    DnsState state;
    text client_address;
    // The callback reads client_address at call time, so a test sets that field before calling
    // setvpndns.
    DnsConfig config{table, dns, routerlist, state, [this] { return client_address; }};
};

// Servers set by hand are saved with source "2", and setlocaldns marks dns_changed "2". restore
// then writes the saved servers back to the same adapter.
TEST_F(DnsConfigTest, StaticServersAreSavedAndRestoredUnchanged) {
    dns.adapters[u"eth0"] = {u"10.0.0.1,10.0.0.2", u"192.168.1.1"};
    config.getlocaldns();
    EXPECT_EQ(state.saved_dns, u"10.0.0.1,10.0.0.2");
    EXPECT_EQ(state.saved_dns_source, u"2");

    config.setlocaldns(u"8.8.8.8,8.8.4.4");
    EXPECT_EQ(state.dns_changed, u"2");
    config.restore();
    EXPECT_EQ(dns.writes, (Writes{{u"eth0", u"8.8.8.8,8.8.4.4"}, {u"eth0", u"10.0.0.1,10.0.0.2"}}));
}

// With no static value, the DHCP servers are saved with source "3", and restore writes an empty
// static value rather than the saved servers.
TEST_F(DnsConfigTest, DhcpServersAreSavedAndRestoreEmptiesTheStaticValue) {
    dns.adapters[u"eth0"] = {u"", u"192.168.1.1"};
    config.getlocaldns();
    EXPECT_EQ(state.saved_dns, u"192.168.1.1");
    EXPECT_EQ(state.saved_dns_source, u"3");

    config.setlocaldns(u"aa");  // the marker writes an empty value
    config.restore();
    EXPECT_EQ(dns.writes, (Writes{{u"eth0", u""}, {u"eth0", u""}}));
}

// eth1 has the same gateway, but only the first match, eth0, is written.
TEST_F(DnsConfigTest, OnlyTheFirstAdapterWithTheGatewayChanges) {
    config.setlocaldns(u"208.67.222.222,208.67.220.220");
    EXPECT_EQ(dns.writes, (Writes{{u"eth0", u"208.67.222.222,208.67.220.220"}}));
}

TEST_F(DnsConfigTest, VpnAdapterIsTheFirstWhoseAddressContainsTheClientAddress) {
    struct Case {
        const char* client;
        bool reversed;
        const char16_t* expected;
    };
    for (const Case& c : {Case{"10.8.0.5", false, u"ppp1"}, Case{"10.8.0.5", true, u"ppp0"},
                          Case{"10.8.0.50", false, u"ppp1"}}) {
        SCOPED_TRACE(c.client);
        if (c.reversed) {
            std::swap(table.adapter_list[2], table.adapter_list[3]);
        }
        dns.writes.clear();
        client_address = from_utf8(c.client);
        config.setvpndns(u"114.114.114.119,114.114.115.119");
        EXPECT_EQ(dns.writes, (Writes{{c.expected, u"114.114.114.119,114.114.115.119"}}));
    }
}

// An empty client address matches no VPN adapter, and the changed gateway matches no LAN adapter.
// dns_changed is still set, and getlocaldns saves no source.
TEST_F(DnsConfigTest, NoMatchingAdapterWritesNothingButCountsAsChanged) {
    client_address.clear();  // no connection
    config.setvpndns(u"8.8.8.8,8.8.4.4");
    routerlist[0].gateway = u"10.1.1.1";
    config.setlocaldns(u"8.8.8.8,8.8.4.4");
    config.getlocaldns();
    EXPECT_TRUE(dns.writes.empty());
    EXPECT_EQ(state.dns_changed, u"2");
    EXPECT_EQ(state.saved_dns_source, u"");
}

// A saved value alone does not make restore write; it needs an earlier change.
TEST_F(DnsConfigTest, RestoreBeforeAnyWriteDoesNothing) {
    dns.adapters[u"eth0"] = {u"10.0.0.1", u""};
    config.getlocaldns();
    config.restore();
    EXPECT_TRUE(dns.writes.empty());
}

// With slot zero empty, no call reads or writes, even though slot one has a route and the state is
// forced to look changed.
TEST_F(DnsConfigTest, NothingAtAllWhileSlotZeroIsFree) {
    routerlist[0].destionation.clear();
    routerlist[1] = {u"198.51.100.0", u"255.255.255.0", u"192.168.1.1"};
    client_address = u"10.8.0.5";
    config.getlocaldns();
    config.setlocaldns(u"8.8.8.8,8.8.4.4");
    config.setvpndns(u"8.8.8.8,8.8.4.4");
    state.dns_changed = u"2";
    state.saved_dns_source = u"3";
    config.restore();
    EXPECT_EQ(dns.reads, 0);
    EXPECT_TRUE(dns.writes.empty());
    EXPECT_EQ(state.saved_dns, u"");
}

}  // namespace
}  // namespace qor
