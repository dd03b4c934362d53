#pragma once
// Per-adapter DNS servers through systemd-resolved's per-link DNS where it runs, otherwise
// through resolvconf's per-interface records. Helper programs run without a shell, and every
// argument is built from a checked interface name and parsed addresses.

#include <string>

#include "platform/dns_servers.h"

namespace qor::linux_impl {

struct DnsFacilities {
    std::string resolved_runtime_dir = "/run/systemd/resolve";  // exists while resolved runs
    std::string busctl = "busctl";
    std::string networkd_leases = "/run/systemd/netif/leases";  // DHCP leases by link index
    std::string resolvconf = "resolvconf";
    std::string resolvconf_records = "/run/resolvconf/interface";
};

class SystemDnsServers : public DnsServers {
public:
    explicit SystemDnsServers(DnsFacilities facilities = {});

    DnsBackend backend() const override { return backend_; }
    std::optional<text> static_servers(const text& adapter) override;
    std::optional<text> dhcp_servers(const text& adapter) override;
    bool set_static_servers(const text& adapter, const text& servers) override;

private:
    std::optional<text> resolved_link_servers(unsigned link);
    bool resolved_set(unsigned link, const std::string& servers);
    std::optional<text> record_servers(const std::string& record) const;
    bool resolvconf_set(const std::string& interface_name, const std::string& servers);

    DnsFacilities facilities_;
    DnsBackend backend_ = DnsBackend::None;
};

}  // namespace qor::linux_impl
