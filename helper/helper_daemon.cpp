#include "helper/helper_daemon.h"

#include <systemd/sd-bus.h>

#include "helper/dialup_service.h"
#include "helper/dns_service.h"
#include "helper/helper_journal.h"
#include "helper/helper_server.h"
#include "helper/ipv6_guard_service.h"
#include "helper/routes_service.h"
#include "helper/services_service.h"
#include "helper/tunnel_dns_service.h"
#include "platform/helper/bus_pump.h"

namespace qor::helper {

struct HelperDaemon::Parts {
    Parts(sd_bus* bus, EventLoop& loop, HelperHost& host)
        : bus(bus),
          loop(loop),
          host(host),
          server(bus),
          dialup(bus, host.dialup, host.journal),
          routes(host.routing, host.journal),
          dns(host.dns, host.journal),
          services(host.services, host.preparation_services, host.machine_store,
                   host.host_dials_l2tp),
          ipv6_guard(host.ipv6_guard, host.journal),
          tunnel_dns(host.tunnel_dns, host.journal) {}

    // At the start the dial-up layer's leftovers of a crashed helper are ended; at an orderly
    // stop its connections are hung up through the dial-up service instead.
    std::size_t replay(HostLeftovers* leftovers) {
        return replay_helper_journal(
            host.journal, HelperUndo{host.routing, host.dns, host.tunnel_dns, host.ipv6_guard,
                                     host.dialup, leftovers});
    }

    sd_bus* bus;
    EventLoop& loop;
    HelperHost host;
    HelperServer server;
    DialupService dialup;
    RoutesService routes;
    DnsService dns;
    ServicesService services;
    Ipv6GuardService ipv6_guard;
    TunnelDnsService tunnel_dns;
    std::unique_ptr<helper_bus::BusPump> pump;
    std::size_t left_in_journal = 0;
    bool started = false;
};

HelperDaemon::HelperDaemon(sd_bus* bus, EventLoop& loop, HelperHost host)
    : parts_(std::make_unique<Parts>(bus, loop, host)) {}

HelperDaemon::~HelperDaemon() {
    // The pump first: nothing may reach the facilities while they go.
    parts_->pump.reset();
    // Every change still standing is in the journal: undoing it is what each caller's leaving
    // would have done, and a stopped helper leaves no tunnel's routes or DNS behind.
    if (parts_->started) {
        parts_->replay(nullptr);
    }
}

int HelperDaemon::start(const char* service_name) {
    // Before the name is taken: no caller may see a host that is still half put back.
    parts_->left_in_journal = parts_->replay(parts_->host.leftovers);
    parts_->started = true;
    // One line per facility served.
    for (ServedInterface* facility : std::initializer_list<ServedInterface*>{
             &parts_->dialup, &parts_->routes, &parts_->dns, &parts_->services, &parts_->ipv6_guard,
             &parts_->tunnel_dns}) {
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

std::size_t HelperDaemon::left_in_journal() const {
    return parts_->left_in_journal;
}

bool HelperDaemon::connected() const {
    return sd_bus_is_open(parts_->bus) > 0;
}

}  // namespace qor::helper
