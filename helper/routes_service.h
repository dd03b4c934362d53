#pragma once
// The routing table on the bus, over the in-process one. Reading and changing need the routes
// action; a caller adds only routes that pass the checks and removes only routes the helper
// added for it, and those it had added go again when it leaves the bus. Each add is written to
// the helper's journal before it is made.

#include <systemd/sd-bus.h>

#include <map>
#include <string>
#include <vector>

#include "helper/served_interface.h"
#include "platform/host_journal.h"
#include "platform/routing_table.h"

namespace qor::helper {

class RoutesService : public ServedInterface {
public:
    RoutesService(RoutingTable& routing, HostJournal& journal)
        : routing_(routing), journal_(journal) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string& bus_name) override;

    static int forward_table(sd_bus_message* m, void* self, sd_bus_error* e);
    static int add_route(sd_bus_message* m, void* self, sd_bus_error* e);
    static int delete_route(sd_bus_message* m, void* self, sd_bus_error* e);
    static int neighbours(sd_bus_message* m, void* self, sd_bus_error* e);
    static int adapters(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    struct Added {
        ForwardRow row;  // as the table shows it
        std::uint64_t journal_id = 0;
    };
    // Deletes the row; settles its journal entry once the table holds it no more.
    bool take_out(const Added& added);

    RoutingTable& routing_;
    HostJournal& journal_;
    // By the caller's bus name: the rows its adds made.
    std::map<std::string, std::vector<Added>> added_;
};

}  // namespace qor::helper
