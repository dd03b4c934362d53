/*
 * Serves an in-memory routing table. Reads return a sorted copy of the rows. Additions are checked
 * against the mask, the adapters and the existing rows, and a deletion removes one exactly equal
 * row.
 */
#include "sim/memory_routing_table.h"

#include <algorithm>

namespace qor::sim {

std::optional<std::vector<ForwardRow>> MemoryRoutingTable::forward_table() {
    // An unreadable table yields nullopt, not an empty list.
    if (!readable) {
        return std::nullopt;
    }
    auto sorted = rows;
    sort_forward_rows(sorted);
    return sorted;
}

bool MemoryRoutingTable::add_route(const ForwardRow& row) {
    if (!mask_prefix_length(row.mask) || (row.destination & ~row.mask) != 0) {
        return false;
    }
    ForwardRow added = row;
    if (added.interface_index == kInterfaceChosenBySystem) {
        // The first adapter with an address whose network holds the next hop supplies the
        // interface, and the search stops there.
        for (const auto& adapter : adapter_list) {
            for (const auto& a : adapter.addresses) {
                if ((a.address & a.mask) == (row.next_hop & a.mask)) {
                    added.interface_index = adapter.index;
                }
            }
            if (added.interface_index != kInterfaceChosenBySystem) {
                break;
            }
        }
        if (added.interface_index == kInterfaceChosenBySystem) {
            return false;
        }
    }
    // A duplicate is judged by destination, mask, metric and table; the next hop and the interface
    // do not count.
    bool exists = std::any_of(rows.begin(), rows.end(), [&](const ForwardRow& r) {
        return r.destination == added.destination && r.mask == added.mask &&
               r.metric == added.metric && r.table == added.table;
    });
    if (exists) {
        return false;
    }
    rows.push_back(added);
    return true;
}

bool MemoryRoutingTable::delete_route(const ForwardRow& row) {
    // A deletion needs a row equal in every field compared by ==.
    auto it = std::find(rows.begin(), rows.end(), row);
    if (it == rows.end()) {
        return false;
    }
    rows.erase(it);
    return true;
}

}  // namespace qor::sim
