#pragma once
// The host's IPv4 routing table as the route logic uses it: the forward table sorted by
// destination, adding and deleting rows, the neighbour (ARP) table and the network adapters.
// Addresses are 32-bit values in network byte order: the first dotted part is the first byte in
// memory, exactly as the system's own address records hold them.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/text.h"

namespace qor {

using ipv4_address = std::uint32_t;

// Interface index 0 in a row to add: the system chooses the interface from the next hop.
inline constexpr std::uint32_t kInterfaceChosenBySystem = 0;

struct ForwardRow {
    ipv4_address destination = 0;
    ipv4_address mask = 0;
    ipv4_address next_hop = 0;  // 0: directly on the interface
    std::uint32_t interface_index = 0;
    std::uint32_t type = 0;      // the system's route type (unicast, ...)
    std::uint32_t protocol = 0;  // who made the route (kernel, boot, static, dhcp, ...)
    std::uint32_t metric = 0;
    std::uint32_t table = 0;  // routing table the row lives in; 0: the main table
    bool operator==(const ForwardRow&) const = default;
};

enum class NeighbourType { Other, Invalid, Dynamic, Static };

struct NeighbourEntry {
    std::uint32_t interface_index = 0;
    ipv4_address address = 0;
    std::vector<std::uint8_t> physical_address;
    NeighbourType type = NeighbourType::Other;
};

struct AdapterAddress {
    ipv4_address address = 0;
    ipv4_address mask = 0;
};

struct Adapter {
    text name;  // the name the DNS facility knows the adapter by
    std::uint32_t index = 0;
    std::vector<AdapterAddress> addresses;  // IPv4 only, primary first
    std::vector<ipv4_address> gateways;     // default gateways reached through this adapter
};

class RoutingTable {
public:
    virtual ~RoutingTable() = default;
    // Every row of the forward table, sorted as sort_forward_rows does; nullopt when the table
    // cannot be read.
    virtual std::optional<std::vector<ForwardRow>> forward_table() = 0;
    // False when the system refuses the row.
    virtual bool add_route(const ForwardRow& row) = 0;
    // Deletes the row as read from forward_table(); false when there is no such row.
    virtual bool delete_route(const ForwardRow& row) = 0;
    virtual std::vector<NeighbourEntry> neighbour_table() = 0;
    // In the system's enumeration order.
    virtual std::vector<Adapter> adapters() = 0;
};

// Ascending destination (in address order, not memory order), then longer masks, then lower
// metric: the first row is the lowest destination and, among default routes, the preferred one.
void sort_forward_rows(std::vector<ForwardRow>& rows);

// Address <-> the four parts, first part first.
std::array<std::uint8_t, 4> address_bytes(ipv4_address a);
ipv4_address address_from_bytes(std::array<std::uint8_t, 4> b);

// The prefix length of a contiguous mask; nullopt for a mask with holes.
std::optional<int> mask_prefix_length(ipv4_address mask);
ipv4_address mask_from_prefix_length(int length);

}  // namespace qor
