#pragma once
// Reads and replaces the DNS servers of the local adapter (the one carrying the local gateway
// of the route list) and of the VPN adapter (the one holding the connection's client address).

#include <functional>

#include "hostnet/dns_state.h"
#include "hostnet/route_list.h"
#include "platform/dns_servers.h"
#include "platform/routing_table.h"

namespace qor {

class DnsConfig {
public:
    // `client_address` answers the current connection's client address, empty without one.
    DnsConfig(RoutingTable& routing, DnsServers& dns, const Tmyrouters& routerlist, DnsState& state,
              std::function<text()> client_address)
        : routing_(routing),
          dns_(dns),
          routerlist_(routerlist),
          state_(state),
          client_address_(std::move(client_address)) {}

    // Saves the local adapter's servers into the DNS state.
    void getlocaldns();
    // `dnsipgroup`: a server list, or "aa" for no static servers.
    void setlocaldns(const text& dnsipgroup);
    void setvpndns(const text& dnsipgroup);
    // Puts the saved servers back when this run has changed them.
    void restore();

private:
    const Adapter* local_adapter(const std::vector<Adapter>& adapters) const;
    const Adapter* vpn_adapter(const std::vector<Adapter>& adapters) const;
    void write(const Adapter* adapter, const text& dnsipgroup);

    RoutingTable& routing_;
    DnsServers& dns_;
    const Tmyrouters& routerlist_;
    DnsState& state_;
    std::function<text()> client_address_;
};

}  // namespace qor
