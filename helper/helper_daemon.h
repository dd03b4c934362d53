#pragma once
// qor-helperd assembled: every facility it serves, over the host implementations it is handed,
// on a bus connection pumped on an event loop. The program hands it the real host; the tests hand
// it stand-ins on a private bus.

#include <systemd/sd-bus.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/dialup.h"
#include "platform/dns_servers.h"
#include "platform/event_loop.h"
#include "platform/host_journal.h"
#include "platform/host_leftovers.h"
#include "platform/ipv6_guard.h"
#include "platform/routing_table.h"
#include "platform/settings_store.h"
#include "platform/system_services.h"
#include "platform/tunnel_dns.h"

namespace qor::helper {

struct HelperHost {
    Dialup& dialup;
    RoutingTable& routing;
    DnsServers& dns;
    SystemServices& services;
    // The services the L2TP preparation may start and stop.
    std::set<std::string> preparation_services;
    // The helper's own record of what it changed (root's, in memory like what it names).
    HostJournal& journal;
    TunnelDns& tunnel_dns;
    Ipv6Guard& ipv6_guard;
    // The machine-wide store that holds the L2TP switch, and whether this host dials L2TP.
    SettingsStore& machine_store;
    std::function<bool()> host_dials_l2tp;
    // The dial-up layer's processes and files a crashed helper left, ended and removed at the
    // next start (at an orderly stop the dial-up service hangs up its own).
    HostLeftovers* leftovers = nullptr;
};

class HelperDaemon {
public:
    // `bus` stays the caller's; it must outlive the daemon.
    HelperDaemon(sd_bus* bus, EventLoop& loop, HelperHost host);
    // Puts back whatever callers still have changed, as if each had left the bus.
    ~HelperDaemon();

    // Puts back what the journal still holds (an earlier helper crashed or was killed), then
    // serves every facility and takes `service_name`; a negative errno when the bus refuses.
    int start(const char* service_name);
    // How many journal entries the start could not undo (tried again at the next start).
    std::size_t left_in_journal() const;
    // False once the bus connection has closed.
    bool connected() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace qor::helper
