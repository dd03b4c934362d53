#pragma once
// System services on the bus for the L2TP preparation, over the in-process facility. Every call
// needs the L2TP preparation action, and only the services that preparation restarts may be
// started or stopped: the right to ready L2TP is not a right to stop any service of the machine.
// It also writes the machine-wide L2TP switch where the host can dial L2TP, which a user's
// client cannot write itself (the machine store is root's).

#include <systemd/sd-bus.h>

#include <functional>
#include <set>
#include <string>

#include "helper/served_interface.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"

namespace qor::helper {

class ServicesService : public ServedInterface {
public:
    ServicesService(SystemServices& services, std::set<std::string> allowed,
                    SettingsStore& machine_store, std::function<bool()> host_dials_l2tp)
        : services_(services),
          allowed_(std::move(allowed)),
          machine_store_(machine_store),
          host_dials_l2tp_(std::move(host_dials_l2tp)) {}

    const char* interface_name() const override;
    const sd_bus_vtable* methods() const override;
    void caller_left(const std::string&) override {}

    static int available(sd_bus_message* m, void* self, sd_bus_error* e);
    static int exists(sd_bus_message* m, void* self, sd_bus_error* e);
    static int start(sd_bus_message* m, void* self, sd_bus_error* e);
    static int stop(sd_bus_message* m, void* self, sd_bus_error* e);
    static int status(sd_bus_message* m, void* self, sd_bus_error* e);
    static int offer_l2tp(sd_bus_message* m, void* self, sd_bus_error* e);

private:
    // Reads the service name and admits the caller; `name` empty when refused (r set).
    static bool named_call(sd_bus_message* m, sd_bus_error* e, std::string& name, int& r);

    SystemServices& services_;
    std::set<std::string> allowed_;
    SettingsStore& machine_store_;
    std::function<bool()> host_dials_l2tp_;
};

}  // namespace qor::helper
