#pragma once
// The IPv6 guard on the bus, over the in-process one. The guard is one for the whole machine:
// it goes up with the first caller that asks and comes down when the last one that asked lifts
// it or leaves the bus. Callers name no plan: the helper reads it from the host itself and keeps
// it, so that no caller can hand it a "saved state" to restore.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "helper/served_interface.h"
#include "platform/host_journal.h"
#include "platform/ipv6_guard.h"

namespace qor::helper {

class Ipv6GuardService : public ServedInterface {
public:
    Ipv6GuardService(Ipv6Guard& guard, HostJournal& journal) : guard_(guard), journal_(journal) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string& bus_name) override;

    static int block(sd_bus_message* m, void* self, sd_bus_error* e);
    static int lift(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    bool put_up();
    // Takes `bus_name`'s hold away; the guard comes down with the last. True when the caller
    // holds no guard any more.
    bool release(const std::string& bus_name);

    struct Held {
        std::uint64_t journal_id = 0;
        std::string plan;
    };

    Ipv6Guard& guard_;
    HostJournal& journal_;
    std::optional<Held> held_;
    std::set<std::string> holders_;
};

}  // namespace qor::helper
