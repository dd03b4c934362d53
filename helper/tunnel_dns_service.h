#pragma once
// Name resolution through a tunnel, on the bus, over the in-process facility. One caller's
// tunnel at a time carries the host's queries: a second tunnel would save the first one's
// servers as the host's own. Callers name the interface and the servers; the plan (what the
// host had before) is read and kept by the helper, never taken from a caller.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>
#include <string>

#include "helper/served_interface.h"
#include "platform/host_journal.h"
#include "platform/tunnel_dns.h"

namespace qor::helper {

class TunnelDnsService : public ServedInterface {
public:
    TunnelDnsService(TunnelDns& dns, HostJournal& journal) : dns_(dns), journal_(journal) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string& bus_name) override;

    static int apply(sd_bus_message* m, void* self, sd_bus_error* e);
    static int restore(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    // True when `bus_name` holds the host's resolver no more.
    bool put_back(const std::string& bus_name);

    struct Held {
        std::string bus_name;
        std::uint64_t journal_id = 0;
        std::string plan;
    };

    TunnelDns& dns_;
    HostJournal& journal_;
    std::optional<Held> held_;
};

}  // namespace qor::helper
