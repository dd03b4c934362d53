#pragma once
// The DNS servers of the adapters on the bus, over the in-process facility. Both reading and
// setting need the routes-and-DNS action; the servers an adapter had before a caller first
// changed them are written to the helper's journal and come back when that caller leaves the bus.

#include <systemd/sd-bus.h>

#include <map>
#include <string>

#include "helper/served_interface.h"
#include "platform/dns_servers.h"
#include "platform/host_journal.h"

namespace qor::helper {

class DnsService : public ServedInterface {
public:
    DnsService(DnsServers& dns, HostJournal& journal) : dns_(dns), journal_(journal) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string& bus_name) override;

    static int backend(sd_bus_message* m, void* self, sd_bus_error* e);
    static int static_servers(sd_bus_message* m, void* self, sd_bus_error* e);
    static int dhcp_servers(sd_bus_message* m, void* self, sd_bus_error* e);
    static int set_static_servers(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    struct Before {
        text servers;
        std::uint64_t journal_id = 0;
    };
    DnsServers& dns_;
    HostJournal& journal_;
    // Per caller's bus name: adapter -> its static servers before that caller's first change.
    std::map<std::string, std::map<std::string, Before>> before_;
};

}  // namespace qor::helper
