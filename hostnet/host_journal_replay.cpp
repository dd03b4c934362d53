#include "hostnet/host_journal_replay.h"

#include "hostnet/route_journal.h"

namespace qor {

bool undo_host_change(const HostChange& change, HostUndo undo) {
    if (change.facility == host_change::kRoutes) {
        return undo_routes(undo.routing, change.undo);
    }
    if (change.facility == host_change::kDns) {
        return undo.dns.restore(change.undo);
    }
    if (change.facility == host_change::kIpv6Guard) {
        return undo.ipv6.lift(change.undo);
    }
    return false;
}

std::size_t replay_host_journal(HostJournal& journal, HostUndo undo) {
    auto changes = journal.pending();
    std::size_t left = 0;
    // Newest first: a later change may stand on an earlier one (the tunnel's DNS on the routes).
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (undo_host_change(*it, undo)) {
            journal.settle(it->id);
        } else {
            ++left;
        }
    }
    return left;
}

}  // namespace qor
