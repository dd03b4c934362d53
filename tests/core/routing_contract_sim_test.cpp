/*
 * Runs the shared RoutingContract typed test suite against an in-memory routing table. MemoryWorld
 * fills a sim::MemoryRoutingTable with one adapter at index 2, two rows and a static neighbour
 * entry for the gateway 192.0.2.1. The suite calls its hooks to remove that neighbour or to clear
 * the first row's next hop.
 */
#include "shared/routing_contract.h"
#include "sim/memory_routing_table.h"

namespace qor::contract {
namespace {

struct MemoryWorld {
    MemoryWorld() {
        table_.adapter_list.push_back(
            {u"uplink", 2, {{addr("192.0.2.2"), addr("255.255.255.0")}}, {addr("192.0.2.1")}});
        table_.rows.push_back({0, 0, addr("192.0.2.1"), 2, 1, 4, 100, 254});
        table_.rows.push_back({addr("192.0.2.0"), addr("255.255.255.0"), 0, 2, 1, 2, 0, 254});
        table_.neighbours.push_back(
            {2, addr("192.0.2.1"), {2, 0, 0, 0, 0, 1}, NeighbourType::Static});
    }
    std::string skip_reason() const { return {}; }
    RoutingTable& table() { return table_; }
    std::uint32_t uplink_index() const { return 2; }
    void forget_gateway_neighbour() { table_.neighbours.clear(); }
    // Clears the next hop of rows[0], the first row pushed in the constructor, and also drops the
    // gateway's neighbour entry.
    void make_default_route_device_only() {
        table_.rows[0].next_hop = 0;
        table_.neighbours.clear();
    }

    sim::MemoryRoutingTable table_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, RoutingContract, MemoryWorld);

}  // namespace
}  // namespace qor::contract
