/*
 * Serves the DNS facility's four bus methods over the in-process DnsServers object. Each handler
 * returns early with `r` when the caller is not admitted under the routes-and-DNS action, and an
 * adapter name or server list that fails its check gets a normal negative reply instead of a bus
 * error. SetStaticServers first saves the adapter's current static servers for that caller and
 * journals them, then sets the new ones. caller_left puts those saved servers back and strikes
 * their journal entries off.
 */
#include "helper/dns_service.h"

#include <systemd/sd-bus.h>

#include "helper/caller_gate.h"
#include "helper/helper_journal.h"
#include "helper/value_checks.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {

DnsService& of(void* self) {
    return *static_cast<DnsService*>(self);
}

int reply_servers(sd_bus_message* m, const std::optional<text>& servers) {
    return sd_bus_reply_method_return(m, "bs", servers.has_value(),
                                      to_utf8(servers.value_or(text{})).c_str());
}

}  // namespace

const char* DnsService::interface_name() const {
    return helper_bus::kDnsInterface;
}

const sd_bus_vtable* DnsService::methods() const {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Backend", "", "i", &DnsService::backend, kCallerMethod),
        SD_BUS_METHOD("StaticServers", "s", "bs", &DnsService::static_servers, kCallerMethod),
        SD_BUS_METHOD("DhcpServers", "s", "bs", &DnsService::dhcp_servers, kCallerMethod),
        SD_BUS_METHOD("SetStaticServers", "ss", "b", &DnsService::set_static_servers,
                      kCallerMethod),
        SD_BUS_VTABLE_END};
    return table;
}

// Called once per departed unique bus name; names that never set servers have no entry and are
// ignored.
void DnsService::caller_left(const std::string& bus_name) {
    const auto it = before_.find(bus_name);
    if (it == before_.end()) {
        return;
    }
    // Each adapter is restored separately, so one failed restore does not stop the others.
    for (const auto& [adapter, before] : it->second) {
        // What cannot be put back now stays written down for the helper's next start.
        if (dns_.set_static_servers(from_utf8(adapter), before.servers) && before.journal_id != 0) {
            journal_.settle(before.journal_id);
        }
    }
    // Erased even if some restores failed; those stay only in the journal, for replay at the next
    // start.
    before_.erase(it);
}

int DnsService::backend(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kRoutesDnsAction, e, r)) {
        return r;
    }
    return sd_bus_reply_method_return(m, "i", static_cast<std::int32_t>(of(self).dns_.backend()));
}

int DnsService::static_servers(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* adapter = nullptr;
    int r = 0;
    if (!read_and_admit(m, kRoutesDnsAction, e, r, "s", &adapter)) {
        return r;
    }
    // A bad adapter name gets the same (false, "") reply as an adapter with no readable servers.
    if (!is_adapter_name(adapter)) {
        return reply_servers(m, std::nullopt);
    }
    return reply_servers(m, of(self).dns_.static_servers(from_utf8(adapter)));
}

int DnsService::dhcp_servers(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* adapter = nullptr;
    int r = 0;
    if (!read_and_admit(m, kRoutesDnsAction, e, r, "s", &adapter)) {
        return r;
    }
    if (!is_adapter_name(adapter)) {
        return reply_servers(m, std::nullopt);
    }
    return reply_servers(m, of(self).dns_.dhcp_servers(from_utf8(adapter)));
}

int DnsService::set_static_servers(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* adapter = nullptr;
    const char* servers = nullptr;
    int r = 0;
    const auto caller = read_and_admit(m, kRoutesDnsAction, e, r, "ss", &adapter, &servers);
    if (!caller) {
        return r;
    }
    DnsService& service = of(self);
    // Nothing is saved for rejected values, so a rejected first call does not record a "before"
    // state.
    if (!is_adapter_name(adapter) || !is_dns_server_list(servers)) {
        return sd_bus_reply_method_return(m, "b", 0);
    }
    // operator[] creates an empty per-caller map if none exists; it may stay empty when the read
    // below fails.
    auto& before = service.before_[caller->name];
    // Only the first change per caller and adapter is saved: after setting A and then B, leaving
    // restores the servers from before A.
    if (before.count(adapter) == 0) {
        const auto current = service.dns_.static_servers(from_utf8(adapter));
        if (!current) {
            // What cannot be read could not be put back.
            return sd_bus_reply_method_return(m, "b", 0);
        }
        before[adapter] =
            Before{*current, service.journal_.record(helper_change::kDnsServers,
                                                     dns_servers_record(adapter, *current))};
    }
    // If setting fails, the saved entry stays and is still restored when the caller leaves.
    const bool set = service.dns_.set_static_servers(from_utf8(adapter), from_utf8(servers));
    return sd_bus_reply_method_return(m, "b", set);
}

}  // namespace qor::helper
