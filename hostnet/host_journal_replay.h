#pragma once
// Putting the host back from the journal: at start, after a client that did not end in order,
// every change still written down is undone, newest first.

#include <cstddef>

#include "platform/host_journal.h"
#include "platform/ipv6_guard.h"
#include "platform/routing_table.h"
#include "platform/tunnel_dns.h"

namespace qor {

// The facilities that know how to undo their own changes.
struct HostUndo {
    RoutingTable& routing;
    TunnelDns& dns;
    Ipv6Guard& ipv6;
};

// Undoes one change; true when the host holds nothing of it any more. A change of a facility
// this client does not know is left alone (false).
bool undo_host_change(const HostChange& change, HostUndo undo);

// Undoes every pending change, newest first, and strikes off each one that is gone. Returns how
// many stay written down (to be tried again at the next start).
std::size_t replay_host_journal(HostJournal& journal, HostUndo undo);

}  // namespace qor
