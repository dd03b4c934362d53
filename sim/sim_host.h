#pragma once
// Every stand-in of the host in one bundle: settings store, secrets, routes, DNS servers, browser
// data, dial-up, hotkey, processes, services, ICMP echo, the user identity, the tunnel's
// safeguards and the host-change journal, a recording toolkit and a UTF-8 codec.
// Tests, benchmarks, the demo and the command-line driver build a whole simulated platform from it
// and bring only what they want real (programs/common/simulated_platform.h).

#include "platform/event_loop.h"
#include "sim/memory_browser_data.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_host_journal.h"
#include "sim/memory_routing_table.h"
#include "sim/memory_store.h"
#include "sim/recording_toolkit.h"
#include "sim/reversing_secrets.h"
#include "sim/sim_dialup.h"
#include "sim/sim_host_leftovers.h"
#include "sim/sim_hotkey.h"
#include "sim/sim_icmp_echo.h"
#include "sim/sim_ipv6_guard.h"
#include "sim/sim_processes.h"
#include "sim/sim_tunnel_dns.h"
#include "sim/sim_user_identity.h"
#include "sim/utf8_codec.h"

namespace qor::sim {

struct SimHost {
    // The simulated dial-up runs on `loop` (a virtual clock in tests, real time elsewhere).
    explicit SimHost(EventLoop& loop, DialScenario scenario = {})
        : dialup(loop, std::move(scenario)), icmp(loop) {}

    RecordingToolkit toolkit;
    Utf8Codec codec;
    MemoryStore store;
    ReversingSecrets secrets;
    MemoryRoutingTable routing;
    MemoryDnsServers dns_servers;
    MemoryBrowserData browser_data;
    SimDialup dialup;
    SimHotkeys hotkeys;
    SimProcesses processes;
    SimServices services;
    SimIcmpEcho icmp;
    SimUserIdentity identity;
    MemoryHostJournal host_journal;
    SimHostLeftovers host_leftovers;
    SimTunnelDns tunnel_dns;
    SimIpv6Guard ipv6_guard;
};

}  // namespace qor::sim
