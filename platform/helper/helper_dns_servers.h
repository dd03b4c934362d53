#pragma once
// The adapters' DNS servers as calls to qor-helperd. The helper puts back what this client
// changed when the client leaves the bus.

#include "platform/dns_servers.h"
#include "platform/helper/helper_connection.h"

namespace qor::helper_bus {

class HelperDnsServers : public DnsServers {
public:
    explicit HelperDnsServers(HelperConnection& connection) : bus_(connection) {}

    // Asked once, on first use.
    DnsBackend backend() const override;
    std::optional<text> static_servers(const text& adapter) override;
    std::optional<text> dhcp_servers(const text& adapter) override;
    bool set_static_servers(const text& adapter, const text& servers) override;

private:
    std::optional<text> servers(const char* method, const text& adapter);

    HelperConnection& bus_;
    mutable std::optional<DnsBackend> backend_;
};

}  // namespace qor::helper_bus
