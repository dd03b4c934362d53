/*
 * Holds the host's own DNS servers, tunnel DNS, IPv6 guard and a journal beside the phonebook
 * folder. It lays them over a base platform and copies the base's other parts.
 */
#include "real_host.h"

#include <filesystem>

#include "programs/common/put_host_back.h"

namespace qor::headless {

std::string journal_folder_beside(const std::string& phonebook_dir) {
    // parent_path drops the last part of the phonebook folder, so "a/phonebook" gives "a/journal".
    return (std::filesystem::path(phonebook_dir).parent_path() / "journal").string();
}

RealHost::RealHost(RoutingTable& routing, const std::string& phonebook_dir)
    : routing_(routing), journal_(journal_folder_beside(phonebook_dir)) {}

std::size_t RealHost::replay_journal() {
    return linux_impl::put_host_back(journal_, routing_);
}

Platform RealHost::over(const Platform& base) {
    return Platform{base.loop,      base.toolkit,      base.http,        base.store,
                    base.secrets,   base.deployment,   base.traditional, routing_,
                    dns_servers_,   base.browser_data, base.dialup,      base.hotkeys,
                    base.processes, base.services,     base.icmp,        base.identity,
                    journal_,       tunnel_dns_,       ipv6_guard_};
}

}  // namespace qor::headless
