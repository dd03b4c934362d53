#pragma once
// The DNS servers of one network adapter: the servers set on it statically and those its
// address lease gave it. Server lists are comma-separated IPv4 addresses; empty text means none.

#include <optional>

#include "util/text.h"

namespace qor {

// Which facility of the system holds the servers.
enum class DnsBackend { None, SystemdResolved, Resolvconf, InMemory };

class DnsServers {
public:
    virtual ~DnsServers() = default;
    virtual DnsBackend backend() const = 0;
    // nullopt when the servers cannot be read; empty text when the adapter has none.
    virtual std::optional<text> static_servers(const text& adapter) = 0;
    virtual std::optional<text> dhcp_servers(const text& adapter) = 0;
    // Replaces the adapter's static servers; empty text leaves it with none. False when the
    // system refused or the list is not a list of IPv4 addresses.
    virtual bool set_static_servers(const text& adapter, const text& servers) = 0;
};

}  // namespace qor
