/*
 * Writes and reads the journal record of the local adapter's former DNS servers as two
 * newline-ended UTF-8 lines, adapter then servers, and puts those servers back during replay.
 */
#include "hostnet/local_dns_journal.h"

namespace qor {

std::string local_dns_undo_record(const LocalDnsMark& mark) {
    return to_utf8(mark.adapter) + "\n" + to_utf8(mark.servers) + "\n";
}

std::optional<LocalDnsMark> parse_local_dns_undo_record(const std::string& record) {
    const auto first = record.find('\n');
    if (first == std::string::npos || first == 0) {
        return std::nullopt;
    }
    const auto second = record.find('\n', first + 1);
    // The second newline must end the record: "a\n\n" parses as adapter "a" with no servers, while
    // any text after it counts as damage.
    if (second == std::string::npos || second + 1 != record.size()) {
        return std::nullopt;
    }
    return LocalDnsMark{from_utf8(record.substr(0, first)),
                        from_utf8(record.substr(first + 1, second - first - 1))};
}

bool undo_local_dns(DnsServers& dns, const std::string& record) {
    const auto mark = parse_local_dns_undo_record(record);
    if (!mark) {
        return true;
    }
    if (dns.static_servers(mark->adapter) == mark->servers) {
        return true;
    }
    return dns.set_static_servers(mark->adapter, mark->servers);
}

}  // namespace qor
