#pragma once
// The local adapter's DNS servers as the host-change journal holds them: the adapter, and the
// servers it had before the client first replaced them in this run.

#include <optional>
#include <string>

#include "platform/dns_servers.h"
#include "util/text.h"

namespace qor {

struct LocalDnsMark {
    text adapter;
    text servers;  // empty: it had no static servers
    bool operator==(const LocalDnsMark&) const = default;
};

std::string local_dns_undo_record(const LocalDnsMark& mark);
// Nothing when the record is damaged.
std::optional<LocalDnsMark> parse_local_dns_undo_record(const std::string& record);
// Writes the former servers back; true when the adapter holds them (or the record is damaged,
// which names nothing to put back).
bool undo_local_dns(DnsServers& dns, const std::string& record);

}  // namespace qor
