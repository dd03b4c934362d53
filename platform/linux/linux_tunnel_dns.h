#pragma once
// The tunnel's DNS on Linux, by whatever owns the host's resolver: systemd-resolved (the
// tunnel's link gets the servers, the routing domain "~." and the default route for queries),
// resolvconf (a record of the client's own, ordered before the local network's), or the
// resolver file itself (replaced, and put back byte for byte, or as the link it was). The plan
// carries what restoring needs, so the journal can put the host back after a crash.

#include <string>

#include "platform/tunnel_dns.h"

namespace qor::linux_impl {

struct ResolverPaths {
    std::string resolv_conf = "/etc/resolv.conf";
    std::string resolved_runtime_dir = "/run/systemd/resolve";
    std::string resolvconf_run_dir = "/run/resolvconf";
    std::string network_manager_run_dir = "/run/NetworkManager";
    std::string busctl = "busctl";
    std::string resolvconf = "resolvconf";
};

class LinuxTunnelDns : public TunnelDns {
public:
    explicit LinuxTunnelDns(ResolverPaths paths = {}) : paths_(std::move(paths)) {}

    // What the host shows now.
    HostDnsFacts facts() const;

    std::optional<std::string> plan(const std::string& interface_name) override;
    bool apply(const std::string& plan, const std::vector<std::string>& servers) override;
    bool restore(const std::string& plan) override;

private:
    bool resolved_apply(const std::string& interface_name, const std::vector<std::string>& servers);
    bool resolved_restore(const std::string& interface_name);
    bool file_apply(const std::vector<std::string>& servers);
    bool file_restore(const std::string& saved);

    ResolverPaths paths_;
};

}  // namespace qor::linux_impl
