#pragma once
// System services on the bus for the L2TP preparation, over the in-process facility. Every call
// needs the L2TP preparation action, and only the services that preparation restarts may be
// started or stopped: the right to ready L2TP is not a right to stop any service of the machine.

#include <systemd/sd-bus.h>

#include <set>
#include <string>

#include "helper/served_interface.h"
#include "platform/system_services.h"

namespace qor::helper {

class ServicesService : public ServedInterface {
public:
    ServicesService(SystemServices& services, std::set<std::string> allowed)
        : services_(services), allowed_(std::move(allowed)) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string&) override {}

    static int available(sd_bus_message* m, void* self, sd_bus_error* e);
    static int exists(sd_bus_message* m, void* self, sd_bus_error* e);
    static int start(sd_bus_message* m, void* self, sd_bus_error* e);
    static int stop(sd_bus_message* m, void* self, sd_bus_error* e);
    static int status(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    // Reads the service name and admits the caller; `name` empty when refused (r set).
    static bool named_call(sd_bus_message* m, sd_bus_error* e, std::string& name, int& r);

    SystemServices& services_;
    std::set<std::string> allowed_;
};

}  // namespace qor::helper
