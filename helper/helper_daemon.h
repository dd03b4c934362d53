#pragma once
// qor-helperd assembled: every facility it serves, over the host implementations it is handed,
// on a bus connection pumped on an event loop. The program hands it the real host; the tests hand
// it stand-ins on a private bus.

#include <systemd/sd-bus.h>

#include <memory>
#include <set>
#include <string>

#include "platform/dialup.h"
#include "platform/dns_servers.h"
#include "platform/event_loop.h"
#include "platform/routing_table.h"
#include "platform/system_services.h"

namespace qor::helper {

struct HelperHost {
    Dialup& dialup;
    RoutingTable& routing;
    DnsServers& dns;
    SystemServices& services;
    // The services the L2TP preparation may start and stop.
    std::set<std::string> preparation_services;
};

class HelperDaemon {
public:
    // `bus` stays the caller's; it must outlive the daemon.
    HelperDaemon(sd_bus* bus, EventLoop& loop, HelperHost host);
    ~HelperDaemon();

    // Serves every facility and takes `service_name`; a negative errno when the bus refuses.
    int start(const char* service_name);
    // False once the bus connection has closed.
    bool connected() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace qor::helper
