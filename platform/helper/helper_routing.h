#pragma once
// The routing table as calls to qor-helperd. The helper removes only routes it added for this
// client; a refused or failed call reads as an unreadable table or a refused row.

#include "platform/helper/helper_connection.h"
#include "platform/routing_table.h"

namespace qor::helper_bus {

class HelperRouting : public RoutingTable {
public:
    explicit HelperRouting(HelperConnection& connection) : bus_(connection) {}

    std::optional<std::vector<ForwardRow>> forward_table() override;
    bool add_route(const ForwardRow& row) override;
    bool delete_route(const ForwardRow& row) override;
    std::vector<NeighbourEntry> neighbour_table() override;
    std::vector<Adapter> adapters() override;

private:
    bool row_call(const char* method, const ForwardRow& row);

    HelperConnection& bus_;
};

}  // namespace qor::helper_bus
