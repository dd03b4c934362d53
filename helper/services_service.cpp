/*
 * Serves control of system services to bus callers under the L2TP preparation action, and every
 * method admits the caller first. The methods that take a name read it through named_call. exists,
 * start, stop and status act only on names in allowed_. For any other name they answer false, or
 * Unknown for status, without asking SystemServices. offer_l2tp hands machine_store_ to
 * offer_l2tp_at_start only when host_dials_l2tp_ answers true, and a departing caller leaves
 * nothing to undo.
 */
#include "helper/services_service.h"

#include <systemd/sd-bus.h>

#include "helper/caller_gate.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

namespace {
ServicesService& of(void* self) {
    return *static_cast<ServicesService*>(self);
}
}  // namespace

const char* ServicesService::interface_name() const {
    return helper_bus::kServicesInterface;
}

const sd_bus_vtable* ServicesService::methods() const {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Available", "", "b", &ServicesService::available, kCallerMethod),
        SD_BUS_METHOD("Exists", "s", "b", &ServicesService::exists, kCallerMethod),
        SD_BUS_METHOD("Start", "s", "b", &ServicesService::start, kCallerMethod),
        SD_BUS_METHOD("Stop", "s", "b", &ServicesService::stop, kCallerMethod),
        SD_BUS_METHOD("Status", "s", "i", &ServicesService::status, kCallerMethod),
        SD_BUS_METHOD("OfferL2tp", "", "b", &ServicesService::offer_l2tp, kCallerMethod),
        SD_BUS_VTABLE_END};
    return table;
}

bool ServicesService::named_call(sd_bus_message* m, sd_bus_error* e, std::string& name, int& r) {
    const char* given = nullptr;
    // The name is read before polkit is asked, so a message without a string fails with the read
    // error. On any refusal, name keeps whatever the caller passed in and r holds what the method
    // returns.
    if ((r = sd_bus_message_read(m, "s", &given)) < 0) {
        return false;
    }
    if (!admit(m, kL2tpAction, e, r)) {
        return false;
    }
    name = given;
    return true;
}

int ServicesService::available(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kL2tpAction, e, r)) {
        return r;
    }
    return sd_bus_reply_method_return(m, "b", of(self).services_.available());
}

int ServicesService::exists(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::string name;
    int r = 0;
    if (!named_call(m, e, name, r)) {
        return r;
    }
    // The allow-list is checked first, so a name outside it never reaches SystemServices, not even
    // to look it up, and it reads as unknown.
    const bool known =
        of(self).allowed_.count(name) != 0 && of(self).services_.exists(from_utf8(name));
    return sd_bus_reply_method_return(m, "b", known);
}

int ServicesService::start(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::string name;
    int r = 0;
    if (!named_call(m, e, name, r)) {
        return r;
    }
    const bool started =
        of(self).allowed_.count(name) != 0 && of(self).services_.start(from_utf8(name));
    return sd_bus_reply_method_return(m, "b", started);
}

int ServicesService::stop(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::string name;
    int r = 0;
    if (!named_call(m, e, name, r)) {
        return r;
    }
    const bool stopped =
        of(self).allowed_.count(name) != 0 && of(self).services_.stop(from_utf8(name));
    return sd_bus_reply_method_return(m, "b", stopped);
}

int ServicesService::status(sd_bus_message* m, void* self, sd_bus_error* e) {
    std::string name;
    int r = 0;
    if (!named_call(m, e, name, r)) {
        return r;
    }
    // A name outside allowed_ reports Unknown instead of its real state. The state is sent as its
    // 32-bit integer value.
    const ServiceState state = of(self).allowed_.count(name) != 0
                                   ? of(self).services_.status(from_utf8(name))
                                   : ServiceState::Unknown;
    return sd_bus_reply_method_return(m, "i", static_cast<std::int32_t>(state));
}

}  // namespace qor::helper

namespace qor::helper {

int ServicesService::offer_l2tp(sd_bus_message* m, void* self, sd_bus_error* e) {
    int r = 0;
    if (!admit(m, kL2tpAction, e, r)) {
        return r;
    }
    ServicesService& service = of(self);
    // Asked of the host at each call: PPP or xl2tpd may have been installed since the start.
    bool offered = false;
    // When the host cannot dial L2TP, the store is not touched and the reply is false.
    if (service.host_dials_l2tp_()) {
        try {
            // A StoreError from the machine store becomes a false reply rather than an exception
            // leaving the handler.
            offered = offer_l2tp_at_start(service.machine_store_, true);
        } catch (const StoreError&) {
            offered = false;
        }
    }
    return sd_bus_reply_method_return(m, "b", offered);
}

}  // namespace qor::helper
