#include "helper/helper_journal.h"

#include "helper/value_checks.h"
#include "hostnet/host_journal_replay.h"

namespace qor::helper {

namespace {

// A dial is undone once no connection of its entry is left and the entry is gone (what a crashed
// helper's dial-up layer left, its processes and files, has its own records, undone before).
bool undo_dial(Dialup& dialup, const std::string& entry) {
    if (!is_entry_name(entry)) {
        return false;
    }
    const text name = from_utf8(entry);
    for (const ActiveConnection& c : dialup.GetConnection()) {
        if (c.EntryName == name) {
            dialup.DisconnectEx(c.handle, 3000, false);
        }
    }
    const int deleted = dialup.DeletePhonebook(name);
    return deleted == 0 || deleted == ras_error::CannotFindPhonebookEntry;
}

bool undo_dns_servers(DnsServers& dns, const std::string& record) {
    const auto before = parse_dns_servers_record(record);
    return before && dns.set_static_servers(from_utf8(before->adapter), before->servers);
}

}  // namespace

std::string dns_servers_record(const std::string& adapter, const text& servers_before) {
    return adapter + "\n" + to_utf8(servers_before);
}

std::optional<DnsServersBefore> parse_dns_servers_record(const std::string& record) {
    const auto newline = record.find('\n');
    if (newline == std::string::npos) {
        return std::nullopt;
    }
    DnsServersBefore out{record.substr(0, newline), from_utf8(record.substr(newline + 1))};
    // The record is the helper's own, but a damaged one must not reach the resolver. The
    // servers are put back as they were read, in whatever form the host wrote them.
    if (!is_adapter_name(out.adapter)) {
        return std::nullopt;
    }
    for (char16_t c : out.servers) {
        if (c < 0x20) {
            return std::nullopt;
        }
    }
    return out;
}

std::size_t replay_helper_journal(HostJournal& journal, HelperUndo undo) {
    auto changes = journal.pending();
    std::size_t left = 0;
    // Newest first: a later change may stand on an earlier one (the tunnel's DNS on its dial).
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        bool undone = false;
        if (it->facility == helper_change::kDial) {
            undone = undo_dial(undo.dialup, it->undo);
        } else if (it->facility == helper_change::kDnsServers) {
            undone = undo_dns_servers(undo.dns_servers, it->undo);
        } else {
            undone = undo_host_change(
                *it, HostUndo{undo.routing, undo.tunnel_dns, undo.ipv6_guard, undo.leftovers});
        }
        if (undone) {
            journal.settle(it->id);
        } else {
            ++left;
        }
    }
    return left;
}

}  // namespace qor::helper
