#pragma once
// A private bus with the stand-in polkit authority and the helper over stand-ins on it, and the
// client's helper-backed facilities on a real-time loop of the test's thread.

#include <gtest/gtest.h>

#include "helper_under_test.h"
#include "platform/helper/helper_connection.h"
#include "platform/helper/helper_dialup.h"
#include "platform/helper/helper_dns_servers.h"
#include "platform/helper/helper_facilities.h"
#include "platform/helper/helper_routing.h"
#include "platform/helper/helper_system_services.h"
#include "private_bus.h"
#include "raw_client.h"
#include "standin_authority.h"

namespace qor::helper_test {

inline sim::DialScenario dial_at_once() {
    sim::DialScenario scenario;
    scenario.default_script.after_ms = 0;
    return scenario;
}

// The entry the client's connect writes for a PPTP line.
inline RasEntry pptp_entry(const char16_t* server = u"10.0.0.1") {
    RasEntry e;
    e.DeviceName = u"WAN Miniport (PPTP)";
    e.DeviceType = u"vpn";
    e.VpnStrategy = VpnStrategy::vpnPptpOnly;
    e.LocalPhoneNumber = server;
    e.EncryptionType = EncryptionType::encrypt128bit;
    e.bRequireMsCHAP2 = true;
    return e;
}

inline ForwardRow host_route(ipv4_address destination, ipv4_address gateway) {
    ForwardRow row;
    row.destination = destination;
    row.mask = 0xffffffffu;
    row.next_hop = gateway;
    row.interface_index = 2;
    return row;
}

class HelperBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().empty()) {
            GTEST_SKIP() << "dbus-daemon cannot be started here";
        }
        ASSERT_TRUE(helper.serving());
    }

    // Pumps the client's loop until `done` holds; false when it did not within 10 s.
    bool pump_until(const std::function<bool()>& done) {
        return client_loop.run_until(done, client_loop.tick_count() + 10000);
    }

    PrivateBus bus;
    StandInAuthority authority{bus.address()};
    HelperUnderTest helper{bus.address(), dial_at_once()};
    linux_impl::RealtimeEventLoop client_loop;
    helper_bus::HelperConnection connection{client_loop, bus.address()};
    helper_bus::HelperDialup dialup{connection};
    helper_bus::HelperRouting routing{connection};
    helper_bus::HelperDnsServers dns{connection};
    helper_bus::HelperSystemServices services{connection};
};

}  // namespace qor::helper_test
