#pragma once
// DNS servers kept in memory per adapter, with a record of every write.

#include <map>
#include <utility>
#include <vector>

#include "platform/dns_servers.h"

namespace qor::sim {

class MemoryDnsServers : public DnsServers {
public:
    struct Servers {
        text static_servers;
        text dhcp_servers;
    };

    DnsBackend backend() const override { return DnsBackend::InMemory; }
    std::optional<text> static_servers(const text& adapter) override {
        ++reads;
        return adapters[adapter].static_servers;
    }
    std::optional<text> dhcp_servers(const text& adapter) override {
        ++reads;
        return adapters[adapter].dhcp_servers;
    }
    bool set_static_servers(const text& adapter, const text& servers) override {
        writes.emplace_back(adapter, servers);
        adapters[adapter].static_servers = servers;
        return true;
    }

    std::map<text, Servers> adapters;
    std::vector<std::pair<text, text>> writes;  // (adapter, servers) in order
    int reads = 0;
};

}  // namespace qor::sim
