#pragma once
// The IPv6 guard as calls to qor-helperd. The helper reads and keeps the guard's plan itself
// (a caller's "saved state" is never trusted), so the plan on this side is only a token.

#include "platform/helper/helper_connection.h"
#include "platform/ipv6_guard.h"

namespace qor::helper_bus {

class HelperIpv6Guard : public Ipv6Guard {
public:
    explicit HelperIpv6Guard(HelperConnection& connection) : bus_(connection) {}

    std::optional<std::string> plan() override;
    bool block(const std::string& plan) override;
    bool lift(const std::string& plan) override;

private:
    HelperConnection& bus_;
};

}  // namespace qor::helper_bus
