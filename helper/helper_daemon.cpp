#include "helper/helper_daemon.h"

#include <systemd/sd-bus.h>

#include "helper/dialup_service.h"
#include "helper/dns_service.h"
#include "helper/helper_server.h"
#include "helper/routes_service.h"
#include "helper/services_service.h"
#include "platform/helper/bus_pump.h"

namespace qor::helper {

struct HelperDaemon::Parts {
    Parts(sd_bus* bus, EventLoop& loop, HelperHost& host)
        : bus(bus),
          loop(loop),
          server(bus),
          dialup(bus, host.dialup),
          routes(host.routing),
          dns(host.dns),
          services(host.services, host.preparation_services) {}

    sd_bus* bus;
    EventLoop& loop;
    HelperServer server;
    DialupService dialup;
    RoutesService routes;
    DnsService dns;
    ServicesService services;
    std::unique_ptr<helper_bus::BusPump> pump;
};

HelperDaemon::HelperDaemon(sd_bus* bus, EventLoop& loop, HelperHost host)
    : parts_(std::make_unique<Parts>(bus, loop, host)) {}

HelperDaemon::~HelperDaemon() {
    // The pump first: nothing may reach the facilities while they go.
    parts_->pump.reset();
}

int HelperDaemon::start(const char* service_name) {
    // One line per facility served.
    for (ServedInterface* facility : std::initializer_list<ServedInterface*>{
             &parts_->dialup, &parts_->routes, &parts_->dns, &parts_->services}) {
        if (const int r = parts_->server.serve(*facility); r < 0) {
            return r;
        }
    }
    if (const int r = parts_->server.start(service_name); r < 0) {
        return r;
    }
    parts_->pump = std::make_unique<helper_bus::BusPump>(parts_->bus, parts_->loop,
                                                         [this] { parts_->server.process(); });
    return 0;
}

bool HelperDaemon::connected() const {
    return sd_bus_is_open(parts_->bus) > 0;
}

}  // namespace qor::helper
