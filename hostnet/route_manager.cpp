#include "hostnet/route_manager.h"

#include <vector>

#include "hostnet/address_text.h"
#include "hostnet/route_journal.h"

namespace qor {

namespace {
inline const text kHostMask = u"255.255.255.255";
}

text RouteManager::local_gateway() {
    auto table = routing_.forward_table();
    if (!table || table->empty()) {
        return {};
    }
    return address_to_dotted(table->front().next_hop);
}

void RouteManager::makeglobalroute(const text& /*unused*/) {
    routerlist_.empty_destinations();
    text gateway = local_gateway();
    routerlist_[0] = {bypass_ip_, kHostMask, gateway};
}

void RouteManager::makerouteset(const text& name) {
    if (name.empty()) {
        return;
    }
    routerlist_.empty_destinations();
    text gateway = local_gateway();
    auto keys = route_sets_.keys(name);
    // Keys past the last slot are ignored; an incomplete value leaves its slot free so that the
    // later routes keep their positions.
    for (std::size_t i = 0; i < keys.size() && i < routerlist_.size(); ++i) {
        text value = route_sets_.value(name, keys[i]);
        if (value.empty()) {
            continue;
        }
        auto fields = split_keep_empty(value, u"|");
        if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
            continue;
        }
        routerlist_[i] = {fields[0], fields[1], gateway};
    }
}

void RouteManager::loadroutetable() {
    auto table = routing_.forward_table();
    if (!table || table->empty()) {
        return;
    }
    const ForwardRow route_template = table->front();
    if (!routerlist_.in_use(0)) {
        return;
    }

    // Without a neighbour entry for the gateway the system picks the interface from the gateway.
    std::uint32_t interface_index = kInterfaceChosenBySystem;
    for (const auto& entry : routing_.neighbour_table()) {
        if (address_to_dotted(entry.address) == routerlist_[0].gateway) {
            interface_index = entry.interface_index;
            break;
        }
    }
    // A default route straight on a device (PPPoE, a mobile modem) has no gateway to pick the
    // interface from: the routes must name the template's own device or none can be added.
    if (interface_index == kInterfaceChosenBySystem && route_template.next_hop == 0 &&
        dotted_to_address(routerlist_[0].gateway) == ipv4_address{0}) {
        interface_index = route_template.interface_index;
    }

    std::vector<ForwardRow> rows;
    for (std::size_t i = 0; i < routerlist_.size(); ++i) {
        if (!routerlist_.in_use(i)) {
            continue;
        }
        const Tmyrouter& slot = routerlist_[i];
        auto destination = dotted_to_address(slot.destionation);
        auto mask = dotted_to_address(slot.mask);
        auto gateway = dotted_to_address(slot.gateway);
        if (!destination || !mask || !gateway) {
            continue;
        }
        ForwardRow row = route_template;
        row.destination = *destination;
        row.mask = *mask;
        row.next_hop = *gateway;
        row.interface_index = interface_index;
        rows.push_back(row);
    }
    if (journal_ != nullptr && !rows.empty()) {
        auto record = routes_undo_record(rows);
        if (auto id = journal_->record(host_change::kRoutes, record); id != 0) {
            journaled_.emplace_back(id, std::move(record));
        }
    }
    for (const auto& row : rows) {
        // One refused route must not keep the others out.
        routing_.add_route(row);
    }
}

void RouteManager::delroutetable() {
    auto table = routing_.forward_table();
    if (!table) {
        return;
    }
    struct Listed {
        ipv4_address destination, mask, next_hop;
    };
    std::vector<Listed> listed;
    for (std::size_t i = 0; i < routerlist_.size(); ++i) {
        if (!routerlist_.in_use(i)) {
            continue;
        }
        const Tmyrouter& slot = routerlist_[i];
        auto destination = dotted_to_address(slot.destionation);
        auto mask = dotted_to_address(slot.mask);
        auto gateway = dotted_to_address(slot.gateway);
        if (destination && mask && gateway) {
            listed.push_back({*destination, *mask, *gateway});
        }
    }
    // Only the rows the apply step could have added go: a route to the same destination that
    // someone else made (the LAN's own link route, a link-local route of the network manager)
    // has another mask or next hop and stays.
    for (const auto& row : *table) {
        for (const auto& route : listed) {
            if (row.destination == route.destination && row.mask == route.mask &&
                row.next_hop == route.next_hop) {
                routing_.delete_route(row);
                break;
            }
        }
    }
    // The list may have been rebuilt since the routes went in: what was added goes too.
    std::erase_if(journaled_, [this](const auto& entry) {
        if (!undo_routes(routing_, entry.second)) {
            return false;
        }
        journal_->settle(entry.first);
        return true;
    });
}

}  // namespace qor
