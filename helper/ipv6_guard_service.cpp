#include "helper/ipv6_guard_service.h"

#include <systemd/sd-bus.h>

#include "helper/caller_gate.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {
Ipv6GuardService& of(void* self) {
    return *static_cast<Ipv6GuardService*>(self);
}
}  // namespace

const char* Ipv6GuardService::interface_name() const {
    return helper_bus::kIpv6GuardInterface;
}

const sd_bus_vtable* Ipv6GuardService::methods() const {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Block", "", "b", &Ipv6GuardService::block, kCallerMethod),
        SD_BUS_METHOD("Lift", "", "b", &Ipv6GuardService::lift, kCallerMethod), SD_BUS_VTABLE_END};
    return table;
}

void Ipv6GuardService::caller_left(const std::string& bus_name) {
    release(bus_name);
}

bool Ipv6GuardService::put_up() {
    if (held_) {
        return true;
    }
    const auto plan = guard_.plan();
    if (!plan) {
        return false;
    }
    // Written down before the host changes, as every change of the helper.
    Held held{journal_.record(host_change::kIpv6Guard, *plan), *plan};
    if (!guard_.block(*plan)) {
        // A refused guard may have left part of itself.
        if (guard_.lift(*plan) && held.journal_id != 0) {
            journal_.settle(held.journal_id);
        }
        return false;
    }
    held_ = held;
    return true;
}

bool Ipv6GuardService::release(const std::string& bus_name) {
    holders_.erase(bus_name);
    // With no holder left a guard that is still up is tried again (an earlier lift failed).
    if (!holders_.empty() || !held_) {
        return true;
    }
    if (!guard_.lift(held_->plan)) {
        // Still up: kept (and written down) until a later lift or the next start.
        return false;
    }
    if (held_->journal_id != 0) {
        journal_.settle(held_->journal_id);
    }
    held_.reset();
    return true;
}

int Ipv6GuardService::block(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    Ipv6GuardService& service = of(self);
    const bool up = service.put_up();
    if (up) {
        service.holders_.insert(caller->name);
    }
    return sd_bus_reply_method_return(m, "b", up);
}

int Ipv6GuardService::lift(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    const auto caller = admit(m, kRoutesDnsAction, e, r);
    if (!caller) {
        return r;
    }
    return sd_bus_reply_method_return(m, "b", of(self).release(caller->name));
}

}  // namespace qor::helper
