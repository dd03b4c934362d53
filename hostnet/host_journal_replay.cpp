#include "hostnet/host_journal_replay.h"

#include "hostnet/local_dns_journal.h"
#include "hostnet/route_journal.h"

namespace qor {

bool undo_dial_process(HostLeftovers& leftovers, const std::string& record) {
    const auto mark = parse_process_undo_record(record);
    if (!mark) {
        return true;
    }
    const auto started = leftovers.process_start_time(mark->pid);
    // An unknown start time cannot tell the process apart from a stranger: leave it running.
    if (!started || mark->start_time == 0 || *started != mark->start_time) {
        return true;
    }
    return leftovers.end_process_tree(mark->pid);
}

bool undo_dial_files(HostLeftovers& leftovers, const std::string& record) {
    const auto mark = parse_files_undo_record(record);
    if (!mark) {
        return true;
    }
    bool all_gone = true;
    for (const auto& name : mark->names) {
        if (!leftovers.remove_file(mark->folder, name)) {
            all_gone = false;
        }
    }
    return all_gone;
}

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
    if (change.facility == host_change::kDialProcess) {
        return undo.leftovers != nullptr && undo_dial_process(*undo.leftovers, change.undo);
    }
    if (change.facility == host_change::kDialFiles) {
        return undo.leftovers != nullptr && undo_dial_files(*undo.leftovers, change.undo);
    }
    if (change.facility == host_change::kLocalDns) {
        return undo.dns_servers != nullptr && undo_local_dns(*undo.dns_servers, change.undo);
    }
    return false;
}

std::size_t replay_host_journal(HostJournal& journal, HostUndo undo) {
    auto changes = journal.pending();
    std::size_t left = 0;
    // Newest first: a later change may stand on an earlier one (the tunnel's DNS on the routes,
    // a dial's pppd on its files and its server's route).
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
