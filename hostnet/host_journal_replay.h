#pragma once
// Putting the host back from the journal: at start, after a client that did not end in order,
// every change still written down is undone, newest first.

#include <cstddef>

#include "platform/dns_servers.h"
#include "platform/host_journal.h"
#include "platform/host_leftovers.h"
#include "platform/ipv6_guard.h"
#include "platform/routing_table.h"
#include "platform/tunnel_dns.h"

namespace qor {

// The facilities that know how to undo their own changes. Without `leftovers` the dial-up
// layer's processes and files stay written down, without `dns_servers` the local adapter's
// servers: a start that cannot reach them leaves them to one that can.
struct HostUndo {
    RoutingTable& routing;
    TunnelDns& dns;
    Ipv6Guard& ipv6;
    HostLeftovers* leftovers = nullptr;
    DnsServers* dns_servers = nullptr;
};

// Undoes one change; true when the host holds nothing of it any more. A change of a facility
// this client does not know is left alone (false).
bool undo_host_change(const HostChange& change, HostUndo undo);

// Undoes every pending change, newest first, and strikes off each one that is gone. Returns how
// many stay written down (to be tried again at the next start).
std::size_t replay_host_journal(HostJournal& journal, HostUndo undo);

// The dial-up layer's process: ended with what it started while it is the process that was
// written down; a process that has gone, or whose id now names a later process, is left alone.
bool undo_dial_process(HostLeftovers& leftovers, const std::string& record);
// The dial-up layer's files: each one that is still there is removed.
bool undo_dial_files(HostLeftovers& leftovers, const std::string& record);

}  // namespace qor
