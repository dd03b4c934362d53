/*
 * Points the host's name resolution at one caller's tunnel and puts it back afterwards. held_
 * records the single caller whose servers are in place, together with the plan read from the host
 * and its journal entry. apply replaces only the caller's own hold and refuses while another
 * caller holds the resolver. restore and caller_left put the host's set-up back for the holder
 * only. The plan is journaled before the host changes, and the entry is settled once the set-up is
 * restored.
 */
#include "helper/tunnel_dns_service.h"

#include <systemd/sd-bus.h>

#include <vector>

#include "helper/caller_gate.h"
#include "helper/value_checks.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {

TunnelDnsService& of(void* self) {
    return *static_cast<TunnelDnsService*>(self);
}

int read_servers(sd_bus_message* m, std::vector<std::string>& out) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s");
    const char* server = nullptr;
    // sd_bus_message_read returns 0 at the end of the array, which ends the loop. A negative
    // result is passed back without leaving the container.
    while (r >= 0 && (r = sd_bus_message_read(m, "s", &server)) > 0) {
        out.emplace_back(server);
    }
    return r < 0 ? r : sd_bus_message_exit_container(m);
}

}  // namespace

const char* TunnelDnsService::interface_name() const {
    return helper_bus::kTunnelDnsInterface;
}

const sd_bus_vtable* TunnelDnsService::methods() const {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Apply", "sas", "b", &TunnelDnsService::apply, kCallerMethod),
        SD_BUS_METHOD("Restore", "", "b", &TunnelDnsService::restore, kCallerMethod),
        SD_BUS_VTABLE_END};
    return table;
}

void TunnelDnsService::caller_left(const std::string& bus_name) {
    put_back(bus_name);
}

bool TunnelDnsService::put_back(const std::string& bus_name) {
    // Nothing to do when no one holds the resolver or another caller does: this caller then holds
    // nothing, so the answer is true.
    if (!held_ || held_->bus_name != bus_name) {
        return true;
    }
    // When restoring fails, held_ stays with its journal entry open, so a later restore or leave
    // tries again.
    if (!dns_.restore(held_->plan)) {
        return false;
    }
    if (held_->journal_id != 0) {
        journal_.settle(held_->journal_id);
    }
    held_.reset();
    return true;
}

int TunnelDnsService::apply(sd_bus_message* m, void* self, sd_bus_error* e) {
    const char* interface_name = nullptr;
    std::vector<std::string> servers;
    int r = sd_bus_message_read(m, "s", &interface_name);
    if (r < 0 || (r = read_servers(m, servers)) < 0) {
        return r;
    }
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    std::string joined;
    for (const auto& server : servers) {
        joined += (joined.empty() ? "" : ",") + server;
    }
    // The same rules as for an adapter's servers; nothing to send queries to is no request.
    if (!is_adapter_name(interface_name) || servers.empty() || !is_dns_server_list(joined)) {
        return sd_bus_reply_method_return(m, "b", 0);
    }
    TunnelDnsService& service = of(self);
    // A new choice of the same caller starts from the host's own set-up, never from its
    // previous tunnel's.
    if (!service.put_back(caller->name) || service.held_) {
        return sd_bus_reply_method_return(m, "b", 0);
    }
    const auto plan = service.dns_.plan(interface_name);
    if (!plan) {
        return sd_bus_reply_method_return(m, "b", 0);
    }
    Held held{caller->name, service.journal_.record(host_change::kDns, *plan), *plan};
    if (!service.dns_.apply(*plan, servers)) {
        // A failed apply may have changed part of the set-up. Its entry is settled only if putting
        // the plan back succeeded.
        if (service.dns_.restore(*plan) && held.journal_id != 0) {
            service.journal_.settle(held.journal_id);
        }
        return sd_bus_reply_method_return(m, "b", 0);
    }
    service.held_ = std::move(held);
    return sd_bus_reply_method_return(m, "b", 1);
}

int TunnelDnsService::restore(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    return sd_bus_reply_method_return(m, "b", of(self).put_back(caller->name));
}

}  // namespace qor::helper
