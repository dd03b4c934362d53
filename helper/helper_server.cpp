/*
 * Exposes every facility's vtable on the one helper object path, passing each facility as its own
 * handler userdata. It also keeps every slot, so the destructor removes the vtables and the signal
 * match together. start must be called after each serve, because it subscribes to NameOwnerChanged
 * before taking the name, and facilities added later would not be told when callers leave.
 */
#include "helper/helper_server.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

HelperServer::~HelperServer() {
    for (sd_bus_slot* slot : slots_) {
        sd_bus_slot_unref(slot);
    }
}

int HelperServer::serve(ServedInterface& facility) {
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_add_object_vtable(
        bus_, &slot, helper_bus::kPath, facility.interface_name(), facility.methods(), &facility);
    if (r < 0) {
        return r;
    }
    slots_.push_back(slot);
    facilities_.push_back(&facility);
    return 0;
}

int HelperServer::start(const char* service_name) {
    sd_bus_slot* slot = nullptr;
    int r = sd_bus_match_signal(bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameOwnerChanged",
                                &HelperServer::on_name_owner_changed, this);
    if (r < 0) {
        return r;
    }
    slots_.push_back(slot);
    // Any non-negative result is reported as 0.
    r = sd_bus_request_name(bus_, service_name, 0);
    return r < 0 ? r : 0;
}

void HelperServer::process() {
    // Dispatches until sd_bus_process reports no more work (0) or an error (negative), then
    // flushes the queued replies.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    sd_bus_flush(bus_);
}

int HelperServer::on_name_owner_changed(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& self = *static_cast<HelperServer*>(userdata);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    // A malformed signal is ignored rather than failing the match.
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) {
        return 0;
    }
    // A unique name that lost its owner is a connection that has gone for good.
    if (name[0] == ':' && new_owner[0] == '\0') {
        for (ServedInterface* facility : self.facilities_) {
            facility->caller_left(name);
        }
    }
    return 0;
}

}  // namespace qor::helper
