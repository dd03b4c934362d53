#pragma once
// Waits until a bus name has left the bus and the helper has heard it: the watch sees the bus
// daemon announce the departure, then one call to the helper comes after that announcement in
// the helper's queue, so the helper has dealt with the departure when the call returns.

#include <systemd/sd-bus.h>

#include <string>

#include "raw_client.h"

namespace qor::helper_test {

class DepartureWatch {
public:
    // Set up before the client goes, so that its departure cannot be missed.
    DepartureWatch(const std::string& address, std::string name)
        : watcher_(address), name_(std::move(name)) {
        sd_bus_match_signal(watcher_.bus(), &slot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged",
                            &DepartureWatch::owner_changed, this);
    }
    ~DepartureWatch() { sd_bus_slot_unref(slot_); }
    DepartureWatch(const DepartureWatch&) = delete;
    DepartureWatch& operator=(const DepartureWatch&) = delete;

    // True once the name is gone and the helper has answered a call sent after that.
    bool helper_heard() {
        for (int i = 0; i < 100 && !gone_; ++i) {
            while (sd_bus_process(watcher_.bus(), nullptr) > 0) {
            }
            if (!gone_) {
                sd_bus_wait(watcher_.bus(), 100 * 1000);
            }
        }
        return gone_ && watcher_.call("org.freedesktop.DBus.Peer", "Ping", "");
    }

private:
    static int owner_changed(sd_bus_message* m, void* self_ptr, sd_bus_error*) {
        auto& self = *static_cast<DepartureWatch*>(self_ptr);
        const char* name = nullptr;
        const char* old_owner = nullptr;
        const char* new_owner = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) >= 0 &&
            self.name_ == name && new_owner[0] == '\0') {
            self.gone_ = true;
        }
        return 0;
    }

    RawClient watcher_;
    std::string name_;
    sd_bus_slot* slot_ = nullptr;
    bool gone_ = false;
};

}  // namespace qor::helper_test
