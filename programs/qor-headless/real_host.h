#pragma once
// The host's own facilities for a connection dialled by pppd in this process, as the desktop
// client uses them: routes by netlink, the adapters' DNS servers, the tunnel's DNS, the IPv6
// guard, and the journal of host changes beside the phonebook folder. Everything else (settings,
// toolkit, browser data) stays with the stand-ins of a headless run.

#include <cstddef>
#include <string>

#include "app/application.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/routing_table.h"

namespace qor::headless {

// Where the journal lives for the dial-up layer whose phonebook is `phonebook_dir`.
std::string journal_folder_beside(const std::string& phonebook_dir);

class RealHost {
public:
    // `routing` is the table the dial-up layer keeps its server routes in; it outlives this.
    RealHost(RoutingTable& routing, const std::string& phonebook_dir);

    // Puts back what a run that was killed left written down (the dial it left included),
    // newest change first. Returns how many changes stay written down (tried again at the next
    // start).
    std::size_t replay_journal();

    // Where the dial-up layer writes its own changes to the host.
    HostJournal& journal() { return journal_; }

    // `base` with the host's routes, DNS, journal, tunnel DNS and IPv6 guard in place.
    Platform over(const Platform& base);

private:
    RoutingTable& routing_;
    linux_impl::SystemDnsServers dns_servers_;
    linux_impl::FileHostJournal journal_;
    linux_impl::LinuxTunnelDns tunnel_dns_;
    linux_impl::LinuxIpv6Guard ipv6_guard_;
};

}  // namespace qor::headless
