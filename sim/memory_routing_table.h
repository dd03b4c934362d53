#pragma once
// An in-memory routing table that behaves like the kernel's where the route logic can tell:
// duplicate routes are refused, a row without interface gets the adapter whose network holds
// the next hop, a next hop that no adapter reaches is refused.

#include "platform/routing_table.h"

namespace qor::sim {

class MemoryRoutingTable : public RoutingTable {
public:
    std::optional<std::vector<ForwardRow>> forward_table() override;
    bool add_route(const ForwardRow& row) override;
    bool delete_route(const ForwardRow& row) override;
    std::vector<NeighbourEntry> neighbour_table() override { return neighbours; }
    std::vector<Adapter> adapters() override { return adapter_list; }

    std::vector<ForwardRow> rows;
    std::vector<NeighbourEntry> neighbours;
    std::vector<Adapter> adapter_list;
    bool readable = true;  // false: the table cannot be read
};

}  // namespace qor::sim
