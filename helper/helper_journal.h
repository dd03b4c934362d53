#pragma once
// The helper's own host-change journal: every change it makes for a caller is written down
// before it is made and struck off once undone, so that a helper that crashed or was stopped
// puts the host back at its next start. Besides the records the client's safeguards write
// (routes, tunnel DNS, IPv6 guard) and the dial-up layer's (its processes, files and server
// routes), the helper writes two of its own: an adapter's DNS servers before a caller changed
// them, and a dial (its entry).

#include <cstddef>
#include <optional>
#include <string>

#include "platform/dialup.h"
#include "platform/dns_servers.h"
#include "platform/host_journal.h"
#include "platform/host_leftovers.h"
#include "platform/ipv6_guard.h"
#include "platform/routing_table.h"
#include "platform/tunnel_dns.h"

namespace qor::helper {

namespace helper_change {
inline const std::string kDnsServers = "dns-servers";
inline const std::string kDial = "dial";
}  // namespace helper_change

// "adapter\nservers": the adapter's static servers before the change.
std::string dns_servers_record(const std::string& adapter, const text& servers_before);
struct DnsServersBefore {
    std::string adapter;
    text servers;
};
std::optional<DnsServersBefore> parse_dns_servers_record(const std::string& record);

// Everything the helper's records name, to undo them.
struct HelperUndo {
    RoutingTable& routing;
    DnsServers& dns_servers;
    TunnelDns& tunnel_dns;
    Ipv6Guard& ipv6_guard;
    Dialup& dialup;
    // Without it the dial-up layer's processes and files stay written down.
    HostLeftovers* leftovers = nullptr;
};

// Undoes every pending change, newest first, and strikes off each one that is gone; how many
// stay written down (tried again at the next start).
std::size_t replay_helper_journal(HostJournal& journal, HelperUndo undo);

}  // namespace qor::helper
