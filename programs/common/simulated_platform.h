#pragma once
// A whole platform for the client's core over the stand-ins of a sim::SimHost, with the event
// loop, toolkit, HTTP, deployment and character table that the caller brings, and optionally its
// own dial-up service.

#include "app/application.h"
#include "sim/sim_host.h"

namespace qor {

inline Platform simulated_platform(sim::SimHost& host, EventLoop& loop, Toolkit& toolkit,
                                   HttpServices http, const Deployment& deployment,
                                   const TraditionalTable& traditional, Dialup* dialup = nullptr) {
    return Platform{loop,
                    toolkit,
                    http,
                    host.store,
                    host.secrets,
                    deployment,
                    traditional,
                    host.routing,
                    host.dns_servers,
                    host.browser_data,
                    dialup != nullptr ? *dialup : host.dialup,
                    host.hotkeys,
                    host.processes,
                    host.services,
                    host.icmp,
                    host.identity,
                    host.host_journal,
                    host.tunnel_dns,
                    host.ipv6_guard};
}

}  // namespace qor
