#pragma once
// The IPv6 guard for tests: whether it is up, and a host that can lack any way to block.

#include "platform/ipv6_guard.h"

namespace qor::sim {

class SimIpv6Guard : public Ipv6Guard {
public:
    std::optional<std::string> plan() override {
        if (!available) {
            return std::nullopt;
        }
        return "table";
    }
    bool block(const std::string& plan) override {
        ++blocks;
        blocked = refuse ? blocked : plan == "table";
        return blocked;
    }
    bool lift(const std::string& /*plan*/) override {
        if (refuse) {
            return !blocked;
        }
        blocked = false;
        return true;
    }

    bool blocked = false;
    bool available = true;
    bool refuse = false;  // the host refuses every change
    int blocks = 0;
};

}  // namespace qor::sim
