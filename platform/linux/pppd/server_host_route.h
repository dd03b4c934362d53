#pragma once
// The route that keeps a VPN server reachable once pppd has put the tunnel in place of the
// default route. Without it the tunnel's own packets (L2TP's UDP, PPTP's GRE and TCP) to a
// server beyond the local gateway would be routed into the tunnel they carry, and it collapses.

#include <optional>
#include <vector>

#include "platform/routing_table.h"
#include "util/text.h"

namespace qor::linux_impl {

// The host route to `server` through the gateway and interface that the default route uses now;
// nothing when the server is reached without the default route (on the local network, or by a
// more specific route that pppd leaves alone), or when there is no default route at all.
std::optional<ForwardRow> server_host_route(const std::vector<ForwardRow>& table,
                                            ipv4_address server);

// The IPv4 address of `server` (dotted text, or a host name looked up once); nothing when it has
// none. A host name is looked up here so that the route and the tunnel use the same address.
std::optional<ipv4_address> server_ipv4_address(text_view server);

// The address as dotted text, for files and command lines.
std::string dotted_ipv4(ipv4_address address);

}  // namespace qor::linux_impl
