#include "hostnet/route_journal.h"

#include <sstream>

namespace qor {

namespace {
bool same_route(const ForwardRow& a, const ForwardRow& b) {
    return a.destination == b.destination && a.mask == b.mask && a.next_hop == b.next_hop;
}
}  // namespace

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
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        unsigned long long v[4] = {};
        std::string rest;
        if (!(fields >> v[0] >> v[1] >> v[2] >> v[3]) || (fields >> rest)) {
            return std::nullopt;
        }
        for (auto value : v) {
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
    return rows;
}

bool undo_routes(RoutingTable& routing, const std::string& record) {
    auto rows = parse_routes_undo_record(record);
    if (!rows) {
        // Nothing can be learnt from a damaged record; keeping it would only repeat the failure.
        return true;
    }
    auto table = routing.forward_table();
    if (!table) {
        return false;
    }
    bool all_gone = true;
    for (const auto& present : *table) {
        for (const auto& added : *rows) {
            if (same_route(present, added) && !routing.delete_route(present)) {
                all_gone = false;
            }
        }
    }
    return all_gone;
}

}  // namespace qor
