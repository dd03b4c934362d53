#pragma once
// Name resolution through the tunnel as calls to qor-helperd. The helper reads and keeps what
// the host had before (a caller's "saved state" is never trusted), so the plan on this side
// only names the tunnel's interface.

#include "platform/helper/helper_connection.h"
#include "platform/tunnel_dns.h"

namespace qor::helper_bus {

class HelperTunnelDns : public TunnelDns {
public:
    explicit HelperTunnelDns(HelperConnection& connection) : bus_(connection) {}

    std::optional<std::string> plan(const std::string& interface_name) override;
    bool apply(const std::string& plan, const std::vector<std::string>& servers) override;
    bool restore(const std::string& plan) override;

private:
    HelperConnection& bus_;
};

}  // namespace qor::helper_bus
