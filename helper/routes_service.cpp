/*
 * Serves the routing table to bus callers, and every method first admits the caller for the routes
 * action. An add is written to the journal before the table changes. When it succeeds, the row the
 * table then shows is kept in added_ under the caller's bus name. A delete is accepted only for
 * such a kept row, and caller_left tries to delete each row still kept for a departing caller. A
 * journal entry is settled once its row is known to be gone, or at once when the add itself fails.
 */
#include "helper/routes_service.h"

#include <systemd/sd-bus.h>

#include <algorithm>

#include "helper/bus_reply.h"
#include "helper/caller_gate.h"
#include "helper/value_checks.h"
#include "hostnet/route_journal.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {

RoutesService& of(void* self) {
    return *static_cast<RoutesService*>(self);
}

// The D-Bus signature of one ForwardRow: eight unsigned 32-bit fields. read_row and append_row use
// them in the same order, and callers must follow it.
constexpr char kRowType[] = "(uuuuuuuu)";

int read_row(sd_bus_message* m, ForwardRow& row) {
    return sd_bus_message_read(m, kRowType, &row.destination, &row.mask, &row.next_hop,
                               &row.interface_index, &row.type, &row.protocol, &row.metric,
                               &row.table);
}

int append_row(sd_bus_message* m, const ForwardRow& row) {
    return sd_bus_message_append(m, kRowType, row.destination, row.mask, row.next_hop,
                                 row.interface_index, row.type, row.protocol, row.metric,
                                 row.table);
}

// The row the system shows for a route that was added as `added`: the system fills in the
// interface (when it chose it), the protocol and the type.
bool same_route(const ForwardRow& shown, const ForwardRow& added) {
    // Table 0 and table 254 both count as the main table, so a request with table 0 matches a
    // shown row with table 254, because both sides of the comparison are true. A row outside the
    // main table matches any request outside the main table.
    const bool table_matches =
        (shown.table == 0 || shown.table == 254) == (added.table == 0 || added.table == 254);
    // Destination, mask and gateway must be equal. The interface is compared only when the request
    // named one.
    return shown.destination == added.destination && shown.mask == added.mask &&
           shown.next_hop == added.next_hop && table_matches &&
           (added.interface_index == kInterfaceChosenBySystem ||
            shown.interface_index == added.interface_index);
}

// The row an add made, as the table shows it: the one that is new since `before`. The request
// itself when the table could not be read.
ForwardRow created_row(const std::optional<std::vector<ForwardRow>>& before,
                       const std::optional<std::vector<ForwardRow>>& after,
                       const ForwardRow& requested) {
    // Without both readings the new row cannot be told apart, so the request stands for it.
    // Example: before holds rows A and B, and after holds A, B and C. C is the only row not in
    // before, and it is returned if same_route accepts it.
    if (before && after) {
        for (const ForwardRow& shown : *after) {
            const bool is_new = std::find(before->begin(), before->end(), shown) == before->end();
            if (is_new && same_route(shown, requested)) {
                return shown;
            }
        }
    }
    return requested;
}

}  // namespace

const char* RoutesService::interface_name() const {
    return helper_bus::kRoutesInterface;
}

const sd_bus_vtable* RoutesService::methods() const {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("ForwardTable", "", "ba(uuuuuuuu)", &RoutesService::forward_table,
                      kCallerMethod),
        SD_BUS_METHOD("AddRoute", "(uuuuuuuu)", "b", &RoutesService::add_route, kCallerMethod),
        SD_BUS_METHOD("DeleteRoute", "(uuuuuuuu)", "b", &RoutesService::delete_route,
                      kCallerMethod),
        SD_BUS_METHOD("Neighbours", "", "a(uuayi)", &RoutesService::neighbours, kCallerMethod),
        SD_BUS_METHOD("Adapters", "", "a(sua(uu)au)", &RoutesService::adapters, kCallerMethod),
        SD_BUS_VTABLE_END};
    return table;
}

void RoutesService::caller_left(const std::string& bus_name) {
    const auto it = added_.find(bus_name);
    if (it == added_.end()) {
        return;
    }
    // Newest first, so that a route that needed an earlier one goes before it.
    for (auto added = it->second.rbegin(); added != it->second.rend(); ++added) {
        take_out(*added);
    }
    // Rows whose deletion failed are dropped from added_ all the same, and their journal entries
    // stay unsettled.
    added_.erase(it);
}

bool RoutesService::take_out(const Added& added) {
    // A failed delete still counts as gone when the table can be read and no longer holds the row.
    // When the table cannot be read, the row counts as still there and its journal entry stays
    // open.
    bool gone = routing_.delete_route(added.row);
    if (!gone) {
        const auto rows = routing_.forward_table();
        gone = rows && std::find(rows->begin(), rows->end(), added.row) == rows->end();
    }
    if (gone && added.journal_id != 0) {
        journal_.settle(added.journal_id);
    }
    return gone;
}

int RoutesService::forward_table(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kRoutesDnsAction, e, r)) {
        return r;
    }
    const auto rows = of(self).routing_.forward_table();
    return reply_with(m, [&](sd_bus_message* reply) {
        // The leading bool tells whether the table could be read. When it could not, an empty
        // array follows, so the reply keeps its signature.
        int built = sd_bus_message_append(reply, "b", rows.has_value());
        if (built >= 0) {
            built = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, kRowType);
        }
        for (const ForwardRow& row : rows.value_or(std::vector<ForwardRow>{})) {
            if (built >= 0) {
                built = append_row(reply, row);
            }
        }
        if (built >= 0) {
            built = sd_bus_message_close_container(reply);
        }
        return built;
    });
}

int RoutesService::add_route(sd_bus_message* m, void* self, sd_bus_error* e) {
    ForwardRow row;
    // The row is read before polkit is asked, so a malformed message fails with the read error and
    // polkit is never called.
    int r = read_row(m, row);
    if (r < 0) {
        return r;
    }
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    RoutingTable& routing = of(self).routing_;
    // A row that fails the checks gets a plain false reply, not a bus error, and touches neither
    // the table nor the journal.
    if (!is_acceptable_route(row)) {
        return sd_bus_reply_method_return(m, "b", 0);
    }
    // Read before the add, so that created_row can pick out the row the add made.
    const auto before = routing.forward_table();
    HostJournal& journal = of(self).journal_;
    // The undo record is written before the table changes. An id of 0 marks no entry, and nothing
    // is settled for it.
    const std::uint64_t id = journal.record(host_change::kRoutes, routes_undo_record({row}));
    const bool added = routing.add_route(row);
    if (added) {
        // Stored as the table shows it, because delete_route and take_out compare whole rows.
        of(self).added_[caller->name].push_back(
            Added{created_row(before, routing.forward_table(), row), id});
    } else if (id != 0) {
        journal.settle(id);
    }
    return sd_bus_reply_method_return(m, "b", added);
}

int RoutesService::delete_route(sd_bus_message* m, void* self, sd_bus_error* e) {
    ForwardRow row;
    int r = read_row(m, row);
    if (r < 0) {
        return r;
    }
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    // Only the very row an add of this caller made goes: another route that merely shares its
    // destination and gateway stays.
    auto& mine = of(self).added_[caller->name];
    const auto it =
        std::find_if(mine.begin(), mine.end(), [&](const Added& a) { return a.row == row; });
    // A caller must name the row exactly as the table showed it after its add, including the
    // fields the system filled in. Any other row is refused with an access-denied error.
    if (it == mine.end()) {
        return sd_bus_error_set(e, helper_bus::kAccessDeniedError,
                                "Access denied: only routes this client added can be removed.");
    }
    // When the delete fails, the row stays in added_ with its journal entry open, so caller_left
    // will try it again.
    const bool deleted = of(self).routing_.delete_route(row);
    if (deleted) {
        if (it->journal_id != 0) {
            of(self).journal_.settle(it->journal_id);
        }
        mine.erase(it);
    }
    return sd_bus_reply_method_return(m, "b", deleted);
}

int RoutesService::neighbours(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kRoutesDnsAction, e, r)) {
        return r;
    }
    return reply_with(m, [&](sd_bus_message* reply) {
        // Each step runs only while every step before it succeeded, and built carries the first
        // negative result to reply_with.
        int built = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(uuayi)");
        for (const NeighbourEntry& n : of(self).routing_.neighbour_table()) {
            if (built >= 0) {
                built = sd_bus_message_open_container(reply, SD_BUS_TYPE_STRUCT, "uuayi");
            }
            if (built >= 0) {
                built = sd_bus_message_append(reply, "uu", n.interface_index, n.address);
            }
            if (built >= 0) {
                // The physical address goes out as a byte array of its own length.
                built = sd_bus_message_append_array(reply, 'y', n.physical_address.data(),
                                                    n.physical_address.size());
            }
            if (built >= 0) {
                built = sd_bus_message_append(reply, "i", static_cast<std::int32_t>(n.type));
            }
            if (built >= 0) {
                built = sd_bus_message_close_container(reply);
            }
        }
        if (built >= 0) {
            built = sd_bus_message_close_container(reply);
        }
        return built;
    });
}

int RoutesService::adapters(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kRoutesDnsAction, e, r)) {
        return r;
    }
    return reply_with(m, [&](sd_bus_message* reply) {
        int built = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(sua(uu)au)");
        for (const Adapter& a : of(self).routing_.adapters()) {
            if (built >= 0) {
                built = sd_bus_message_open_container(reply, SD_BUS_TYPE_STRUCT, "sua(uu)au");
            }
            if (built >= 0) {
                built = sd_bus_message_append(reply, "su", to_utf8(a.name).c_str(), a.index);
            }
            if (built >= 0) {
                built = sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(uu)");
            }
            for (const AdapterAddress& address : a.addresses) {
                if (built >= 0) {
                    built = sd_bus_message_append(reply, "(uu)", address.address, address.mask);
                }
            }
            if (built >= 0) {
                built = sd_bus_message_close_container(reply);
            }
            if (built >= 0) {
                // The gateway array is given by its byte size: the count times
                // sizeof(ipv4_address), each entry one u.
                built = sd_bus_message_append_array(reply, 'u', a.gateways.data(),
                                                    a.gateways.size() * sizeof(ipv4_address));
            }
            if (built >= 0) {
                built = sd_bus_message_close_container(reply);
            }
        }
        if (built >= 0) {
            built = sd_bus_message_close_container(reply);
        }
        return built;
    });
}

}  // namespace qor::helper
