/*
 * Writes added routes into a line-based text record and reads it back, rejecting the whole record
 * if any line fails to parse.
 */
#include "platform/route_records.h"

#include <sstream>

namespace qor {

// One line per row: destination, mask, next hop and interface index in decimal. Type, protocol,
// metric and table are not written, so parsed rows carry their defaults.
std::string routes_undo_record(const std::vector<ForwardRow>& rows) {
    std::string out;
    for (const auto& row : rows) {
        out += std::to_string(row.destination) + " " + std::to_string(row.mask) + " " +
               std::to_string(row.next_hop) + " " + std::to_string(row.interface_index) + "\n";
    }
    return out;
}

std::optional<std::vector<ForwardRow>> parse_routes_undo_record(const std::string& record) {
    std::vector<ForwardRow> rows;
    std::istringstream in(record);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, such as one after the final newline, are skipped rather than treated as
        // damage.
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        unsigned long long v[4] = {};
        std::string rest;
        // Exactly four numbers per line: a line with fewer numbers, or with any token after the
        // fourth, makes the whole record nullopt.
        if (!(fields >> v[0] >> v[1] >> v[2] >> v[3]) || (fields >> rest)) {
            return std::nullopt;
        }
        for (auto value : v) {
            // Each field must fit 32 bits; 4294967296 rejects the record instead of being
            // truncated.
            if (value > 0xffffffffULL) {
                return std::nullopt;
            }
        }
        ForwardRow row;
        row.destination = static_cast<ipv4_address>(v[0]);
        row.mask = static_cast<ipv4_address>(v[1]);
        row.next_hop = static_cast<ipv4_address>(v[2]);
        row.interface_index = static_cast<std::uint32_t>(v[3]);
        rows.push_back(row);
    }
    // An empty record gives an empty list, not nullopt.
    return rows;
}

}  // namespace qor
