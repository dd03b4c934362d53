#pragma once
// The IPv6 guard on Linux: one nftables table of the client's own that drops IPv6 except on
// loopback and the ppp interfaces, or, where nftables cannot be used, the kernel's per-interface
// switch that turns IPv6 off on every other interface (their earlier values saved in the plan).

#include <string>

#include "platform/ipv6_guard.h"

namespace qor::linux_impl {

struct Ipv6GuardSettings {
    std::string nft = "nft";
    std::string table = "qorclient_ipv6_guard";
    std::string ipv6_conf_dir = "/proc/sys/net/ipv6/conf";
};

class LinuxIpv6Guard : public Ipv6Guard {
public:
    explicit LinuxIpv6Guard(Ipv6GuardSettings settings = {}) : settings_(std::move(settings)) {}

    std::optional<std::string> plan() override;
    bool block(const std::string& plan) override;
    bool lift(const std::string& plan) override;

    // The nftables script that puts the table up (replacing an older copy of it).
    std::string table_script() const;

private:
    Ipv6GuardSettings settings_;
};

}  // namespace qor::linux_impl
