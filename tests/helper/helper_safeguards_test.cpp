// The tunnel's safeguards through the helper: the client's own safeguard logic over the
// helper-backed IPv6 guard and tunnel DNS puts them up and takes them down on the host behind
// the helper; the machine-wide guard stays up while any caller holds it; the tunnel DNS takes
// no hostile value and one caller's tunnel at a time; a caller that leaves has both put back.

#include <systemd/sd-bus.h>

#include <memory>

#include "bus_departure.h"
#include "helper_fixture.h"
#include "hostnet/tunnel_safeguards.h"
#include "platform/helper/helper_ipv6_guard.h"
#include "platform/helper/helper_tunnel_dns.h"
#include "platform/helper/journal_kept_by_helper.h"

namespace qor::helper_test {
namespace {

using HelperSafeguardsTest = HelperBusTest;

const sim::SimTunnelDns::Resolver kHostResolver{{"192.168.1.1"}, "eth0"};

std::vector<std::string> facilities(const std::vector<HostChange>& changes) {
    std::vector<std::string> out;
    for (const auto& change : changes) {
        out.push_back(change.facility);
    }
    return out;
}

// TunnelDns.Apply written by hand; the boolean answer, or -1 when the call failed.
int apply_tunnel_dns(RawClient& client, const std::string& interface_name,
                     const std::vector<std::string>& servers) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::vector<char*> strv;
    for (const auto& s : servers) {
        strv.push_back(const_cast<char*>(s.c_str()));
    }
    strv.push_back(nullptr);
    int r =
        sd_bus_message_new_method_call(client.bus(), &call, helper_bus::kService, helper_bus::kPath,
                                       helper_bus::kTunnelDnsInterface, "Apply");
    r = r < 0 ? r : sd_bus_message_append(call, "s", interface_name.c_str());
    r = r < 0 ? r : sd_bus_message_append_strv(call, strv.data());
    r = r < 0 ? r : sd_bus_call(client.bus(), call, 0, &error, &reply);
    int answer = -1;
    if (r >= 0 && sd_bus_message_read(reply, "b", &answer) < 0) {
        answer = -1;
    }
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_error_free(&error);
    return answer;
}

TEST_F(HelperSafeguardsTest, ClientSafeguardsGoUpAndComeDownOnTheHelpersHost) {
    helper_bus::HelperIpv6Guard guard(connection);
    helper_bus::HelperTunnelDns tunnel_dns(connection);
    helper_bus::JournalKeptByHelper client_journal;
    TunnelSafeguards safeguards(client_journal, tunnel_dns, guard);

    ASSERT_TRUE(safeguards.guard_ipv6());
    ASSERT_TRUE(safeguards.resolve_through("ppp0", {"10.9.0.1", "10.9.0.2"}));
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_TRUE(h.ipv6_guard.blocked);
        EXPECT_EQ(h.tunnel_dns.current,
                  (sim::SimTunnelDns::Resolver{{"10.9.0.1", "10.9.0.2"}, "ppp0"}));
        // Written down by the helper, in the order made; the DNS record is the helper's own
        // reading of the host before the change, not anything the client said.
        ASSERT_EQ(facilities(h.journal.changes),
                  (std::vector<std::string>{host_change::kIpv6Guard, host_change::kDns}));
        EXPECT_EQ(h.journal.changes[1].undo, "ppp0 eth0 192.168.1.1");
    });
    EXPECT_TRUE(client_journal.pending().empty());

    // A redial onto another interface starts from the host's own set-up again.
    ASSERT_TRUE(safeguards.resolve_through("ppp1", {"10.9.0.3"}));
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_EQ(h.tunnel_dns.current, (sim::SimTunnelDns::Resolver{{"10.9.0.3"}, "ppp1"}));
        EXPECT_EQ(h.journal.changes.size(), 2u);
    });

    safeguards.restore_all();
    EXPECT_FALSE(safeguards.ipv6_guarded());
    EXPECT_FALSE(safeguards.dns_routed());
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_EQ(h.tunnel_dns.current, kHostResolver);
        EXPECT_TRUE(h.journal.changes.empty());
    });
}

TEST_F(HelperSafeguardsTest, HostWithoutAWayToBlockIpv6LeavesNothingHeld) {
    helper.on_helper([](HelperStandIns& h) { h.ipv6_guard.available = false; });
    helper_bus::HelperIpv6Guard guard(connection);
    helper_bus::HelperTunnelDns tunnel_dns(connection);
    helper_bus::JournalKeptByHelper client_journal;
    TunnelSafeguards safeguards(client_journal, tunnel_dns, guard);
    EXPECT_FALSE(safeguards.guard_ipv6());
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_TRUE(h.journal.changes.empty());
    });
}

TEST_F(HelperSafeguardsTest, GuardStaysUpUntilTheLastHolderLiftsOrLeaves) {
    RawClient first(bus.address());
    auto second = std::make_unique<RawClient>(bus.address());
    ASSERT_TRUE(first.call(helper_bus::kIpv6GuardInterface, "Block", ""));
    EXPECT_EQ(first.first('b'), 1);
    ASSERT_TRUE(second->call(helper_bus::kIpv6GuardInterface, "Block", ""));
    EXPECT_EQ(second->first('b'), 1);
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_EQ(h.ipv6_guard.blocks, 1);
        EXPECT_EQ(h.journal.changes.size(), 1u);
    });

    // Lifting what one never asked for, or one's own hold, leaves the other's guard up.
    RawClient bystander(bus.address());
    ASSERT_TRUE(bystander.call(helper_bus::kIpv6GuardInterface, "Lift", ""));
    ASSERT_TRUE(first.call(helper_bus::kIpv6GuardInterface, "Lift", ""));
    EXPECT_EQ(first.first('b'), 1);
    EXPECT_TRUE(helper.on_helper([](HelperStandIns& h) { return h.ipv6_guard.blocked; }));

    DepartureWatch watch(bus.address(), second->unique_name());
    second.reset();
    ASSERT_TRUE(watch.helper_heard());
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_FALSE(h.ipv6_guard.blocked);
        EXPECT_TRUE(h.journal.changes.empty());
    });
}

TEST_F(HelperSafeguardsTest, TunnelDnsRefusesHostileValues) {
    RawClient client(bus.address());
    struct Case {
        const char* what;
        std::string interface_name;
        std::vector<std::string> servers;
    };
    const Case cases[] = {
        {"shell in the interface", "ppp0; rm -rf /", {"10.0.0.1"}},
        {"no interface", "", {"10.0.0.1"}},
        {"interface too long", "ppp0123456789abcdef", {"10.0.0.1"}},
        {"no servers", "ppp0", {}},
        {"resolver line in a server", "ppp0", {"10.0.0.1\nnameserver 6.6.6.6"}},
        {"option word", "ppp0", {"nameserver 1.1.1.1"}},
        {"not an IPv4 address", "ppp0", {"::1"}},
        {"leading zero", "ppp0", {"010.0.0.1"}},
        {"nine servers",
         "ppp0",
         {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6", "10.0.0.7",
          "10.0.0.8", "10.0.0.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(apply_tunnel_dns(client, c.interface_name, c.servers), 0);
    }
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_EQ(h.tunnel_dns.current, kHostResolver);
        EXPECT_TRUE(h.journal.changes.empty());
    });
}

TEST_F(HelperSafeguardsTest, OneTunnelAtATimeAndALeavingCallerHasItsResolverPutBack) {
    auto first = std::make_unique<RawClient>(bus.address());
    RawClient second(bus.address());
    ASSERT_EQ(apply_tunnel_dns(*first, "ppp0", {"10.9.0.1"}), 1);
    // The second tunnel would save the first one's servers as the host's own.
    EXPECT_EQ(apply_tunnel_dns(second, "ppp1", {"10.9.1.1"}), 0);
    ASSERT_TRUE(second.call(helper_bus::kTunnelDnsInterface, "Restore", ""));
    EXPECT_EQ(helper.on_helper([](HelperStandIns& h) { return h.tunnel_dns.current; }),
              (sim::SimTunnelDns::Resolver{{"10.9.0.1"}, "ppp0"}));

    DepartureWatch watch(bus.address(), first->unique_name());
    first.reset();
    ASSERT_TRUE(watch.helper_heard());
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_EQ(h.tunnel_dns.current, kHostResolver);
        EXPECT_TRUE(h.journal.changes.empty());
    });
    EXPECT_EQ(apply_tunnel_dns(second, "ppp1", {"10.9.1.1"}), 1);
}

}  // namespace
}  // namespace qor::helper_test
