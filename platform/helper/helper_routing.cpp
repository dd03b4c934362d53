/*
 * Turns routing-table requests into helper calls and unpacks the replies with sd-bus. A route row
 * travels as a struct of eight unsigned numbers, both in the forward table and as the argument of
 * adding or deleting a row. Each list is read until its array ends, and an entry that cannot be
 * read ends the list with the entries before it.
 */
#include "platform/helper/helper_routing.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

namespace {
constexpr char kRow[] = "(uuuuuuuu)";
}  // namespace

std::optional<std::vector<ForwardRow>> HelperRouting::forward_table() {
    const Reply reply = bus_.call(kRoutesInterface, "ForwardTable", "");
    int readable = 0;
    // The reply starts with a flag telling whether the helper could read the table; false gives
    // nothing rather than an empty table.
    if (!reply.ok() || sd_bus_message_read(reply.message(), "b", &readable) < 0 || !readable) {
        return std::nullopt;
    }
    sd_bus_message* m = reply.message();
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, kRow) < 0) {
        return std::nullopt;
    }
    std::vector<ForwardRow> rows;
    ForwardRow row;
    // sd_bus_message_read returns 0 at the array's end, which ends the loop; row can be reused
    // because each read fills all eight fields before the copy.
    while (sd_bus_message_read(m, kRow, &row.destination, &row.mask, &row.next_hop,
                               &row.interface_index, &row.type, &row.protocol, &row.metric,
                               &row.table) > 0) {
        rows.push_back(row);
    }
    return rows;
}

bool HelperRouting::row_call(const char* method, const ForwardRow& row) {
    const Reply reply =
        bus_.call(kRoutesInterface, method, kRow, row.destination, row.mask, row.next_hop,
                  row.interface_index, row.type, row.protocol, row.metric, row.table);
    int done = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &done) >= 0 && done != 0;
}

bool HelperRouting::add_route(const ForwardRow& row) {
    return row_call("AddRoute", row);
}

bool HelperRouting::delete_route(const ForwardRow& row) {
    return row_call("DeleteRoute", row);
}

std::vector<NeighbourEntry> HelperRouting::neighbour_table() {
    std::vector<NeighbourEntry> list;
    const Reply reply = bus_.call(kRoutesInterface, "Neighbours", "");
    sd_bus_message* m = reply.message();
    if (!reply.ok() || sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(uuayi)") < 0) {
        return list;
    }
    // Entering a struct returns 0 past the last element; a struct whose fields cannot be read
    // stops the loop, keeping the entries already pushed.
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "uuayi") > 0) {
        NeighbourEntry n;
        const void* bytes = nullptr;
        std::size_t size = 0;
        std::int32_t type = 0;
        if (sd_bus_message_read(m, "uu", &n.interface_index, &n.address) < 0 ||
            sd_bus_message_read_array(m, 'y', &bytes, &size) < 0 ||
            sd_bus_message_read(m, "i", &type) < 0 || sd_bus_message_exit_container(m) < 0) {
            break;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        n.physical_address.assign(first, first + size);
        n.type = static_cast<NeighbourType>(type);
        list.push_back(std::move(n));
    }
    return list;
}

std::vector<Adapter> HelperRouting::adapters() {
    std::vector<Adapter> list;
    const Reply reply = bus_.call(kRoutesInterface, "Adapters", "");
    sd_bus_message* m = reply.message();
    if (!reply.ok() || sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(sua(uu)au)") < 0) {
        return list;
    }
    while (sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "sua(uu)au") > 0) {
        Adapter a;
        const char* name = nullptr;
        if (sd_bus_message_read(m, "su", &name, &a.index) < 0 ||
            sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "(uu)") < 0) {
            break;
        }
        a.name = from_utf8(name);
        AdapterAddress address;
        // Reads address and mask pairs until the inner array ends; address is reused since both
        // fields are overwritten on every read.
        while (sd_bus_message_read(m, "(uu)", &address.address, &address.mask) > 0) {
            a.addresses.push_back(address);
        }
        const void* gateways = nullptr;
        std::size_t size = 0;
        // Leaves the address array, reads the gateways as one array of 32-bit numbers, then leaves
        // the adapter's struct, in the order the signature sua(uu)au lays out.
        if (sd_bus_message_exit_container(m) < 0 ||
            sd_bus_message_read_array(m, 'u', &gateways, &size) < 0 ||
            sd_bus_message_exit_container(m) < 0) {
            break;
        }
        const auto* first = static_cast<const ipv4_address*>(gateways);
        // size comes back in bytes, so it is divided by the element size to get the number of
        // gateways.
        a.gateways.assign(first, first + size / sizeof(ipv4_address));
        list.push_back(std::move(a));
    }
    return list;
}

}  // namespace qor::helper_bus
