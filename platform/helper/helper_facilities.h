#pragma once
// Every facility qor-helperd serves, as the client reaches it: one bus connection and the
// dial-up service, routing table, DNS servers, system services, IPv6 guard and tunnel DNS over
// it, and the journal the helper keeps in the client's place.

#include <string>

#include "platform/helper/helper_connection.h"
#include "platform/helper/helper_dialup.h"
#include "platform/helper/helper_dns_servers.h"
#include "platform/helper/helper_ipv6_guard.h"
#include "platform/helper/helper_routing.h"
#include "platform/helper/helper_system_services.h"
#include "platform/helper/helper_tunnel_dns.h"
#include "platform/helper/journal_kept_by_helper.h"

namespace qor::helper_bus {

struct HelperFacilities {
    // `address` empty: the system bus.
    explicit HelperFacilities(EventLoop& loop, const std::string& address = {})
        : connection(loop, address),
          dialup(connection),
          routing(connection),
          dns_servers(connection),
          services(connection),
          ipv6_guard(connection),
          tunnel_dns(connection) {}

    HelperConnection connection;
    HelperDialup dialup;
    HelperRouting routing;
    HelperDnsServers dns_servers;
    HelperSystemServices services;
    HelperIpv6Guard ipv6_guard;
    HelperTunnelDns tunnel_dns;
    JournalKeptByHelper journal;
};

// The dial-up service alone through the helper, owning its connection: for programs that need
// nothing else of the helper.
struct HelperConnectionHolder {
    HelperConnectionHolder(EventLoop& loop, const std::string& address)
        : held_connection(loop, address) {}
    HelperConnection held_connection;
};

class StandaloneHelperDialup : private HelperConnectionHolder, public HelperDialup {
public:
    explicit StandaloneHelperDialup(EventLoop& loop, const std::string& address = {})
        : HelperConnectionHolder(loop, address), HelperDialup(held_connection) {}
};

}  // namespace qor::helper_bus
