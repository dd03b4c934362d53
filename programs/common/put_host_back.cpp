/*
 * Replays the journal with host facilities built afresh for this one call; only the routing table
 * comes from the caller.
 */
#include "programs/common/put_host_back.h"

#include "hostnet/host_journal_replay.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/proc_host_leftovers.h"
#include "platform/linux/system_dns_servers.h"

namespace qor::linux_impl {

std::size_t put_host_back(HostJournal& journal, RoutingTable& routing) {
    LinuxTunnelDns tunnel_dns;
    LinuxIpv6Guard ipv6_guard;
    ProcHostLeftovers leftovers;
    SystemDnsServers dns_servers;
    // Passes on unchanged the count that replay_host_journal returns.
    return replay_host_journal(journal,
                               HostUndo{routing, tunnel_dns, ipv6_guard, &leftovers, &dns_servers});
}

}  // namespace qor::linux_impl
