#include "hostnet/route_journal.h"

namespace qor {

namespace {
bool same_route(const ForwardRow& a, const ForwardRow& b) {
    return a.destination == b.destination && a.mask == b.mask && a.next_hop == b.next_hop;
}
}  // namespace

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
