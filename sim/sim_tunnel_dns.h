#pragma once
// The host's resolver for tests: one list of servers in use, the interface queries leave
// through, and what it was before the tunnel took it.

#include <string>
#include <vector>

#include "platform/tunnel_dns.h"

namespace qor::sim {

class SimTunnelDns : public TunnelDns {
public:
    struct Resolver {
        std::vector<std::string> servers;
        std::string interface_name;
        bool operator==(const Resolver&) const = default;
    };

    std::optional<std::string> plan(const std::string& interface_name) override {
        if (!available) {
            return std::nullopt;
        }
        // The saved state travels in the plan, as a real back end's saved file would.
        std::string out = interface_name + " " + current.interface_name;
        for (const auto& s : current.servers) {
            out += " " + s;
        }
        return out;
    }
    bool apply(const std::string& plan, const std::vector<std::string>& servers) override {
        if (refuse) {
            return false;
        }
        current = {servers, plan.substr(0, plan.find(' '))};
        return true;
    }
    bool restore(const std::string& plan) override {
        if (refuse) {
            return false;
        }
        Resolver saved;
        std::size_t at = plan.find(' ');
        std::size_t next = plan.find(' ', at + 1);
        saved.interface_name =
            plan.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        while (next != std::string::npos) {
            std::size_t end = plan.find(' ', next + 1);
            saved.servers.push_back(
                plan.substr(next + 1, end == std::string::npos ? end : end - next - 1));
            next = end;
        }
        current = saved;
        return true;
    }

    Resolver current{{"192.168.1.1"}, "eth0"};
    bool available = true;
    bool refuse = false;
};

}  // namespace qor::sim
