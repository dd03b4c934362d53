#pragma once
// qor-helperd's bus side: owns the service name, serves each facility's interface on the one
// object, and tells every facility when a caller leaves the bus so that it can put the host back.

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "helper/served_interface.h"

namespace qor::helper {

class HelperServer {
public:
    explicit HelperServer(sd_bus* bus) : bus_(bus) {}
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Serves `facility` on the helper's object; a negative errno when the bus refuses.
    int serve(ServedInterface& facility);
    // Watches callers leave, then takes the service name; a negative errno on failure.
    int start(const char* service_name);
    // Handles every message that has arrived, then sends what the handlers queued.
    void process();

private:
    static int on_name_owner_changed(sd_bus_message* m, void* userdata, sd_bus_error* error);

    sd_bus* bus_;
    std::vector<ServedInterface*> facilities_;
    std::vector<sd_bus_slot*> slots_;
};

}  // namespace qor::helper
