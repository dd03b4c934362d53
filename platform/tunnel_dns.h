#pragma once
// Name resolution through the tunnel: while it is up, every query goes to the given servers and
// leaves through the tunnel's interface, by whatever service runs the host's resolver; when it
// ends, the host's own set-up comes back exactly as it was.

#include <optional>
#include <string>
#include <vector>

namespace qor {

// Who owns the host's resolver set-up.
enum class DnsBackendKind {
    None,             // nothing usable: no resolver file can be written
    SystemdResolved,  // per-link servers with a routing domain of its own
    Resolvconf,       // per-interface records, ordered by the interface order
    NetworkManager,   // NetworkManager writes the resolver file itself (no resolved)
    ResolverFile,     // a plain resolver file nobody else manages
};

// What can be seen of the host's resolver set-up.
struct HostDnsFacts {
    bool resolved_running = false;     // systemd-resolved answers on the bus
    bool resolv_conf_is_stub = false;  // the resolver file points at resolved's stub or its list
    bool resolvconf_present = false;   // the resolvconf program and its run folder exist
    bool network_manager_running = false;
    bool resolv_conf_writable = false;  // the resolver file (or its folder) can be replaced
};

// The back end that carries the tunnel's servers on a host with `facts`.
DnsBackendKind choose_dns_backend(const HostDnsFacts& facts);

class TunnelDns {
public:
    virtual ~TunnelDns() = default;
    // The back end chosen for `interface_name` and what restoring must put back, read from the
    // host as it is now; nothing when no back end can carry the servers.
    virtual std::optional<std::string> plan(const std::string& interface_name) = 0;
    // Sends every query to `servers` (IPv4 addresses) through the interface `plan` names.
    virtual bool apply(const std::string& plan, const std::vector<std::string>& servers) = 0;
    // Puts back what `plan` saved; true when the host is as it was (also when apply never ran).
    virtual bool restore(const std::string& plan) = 0;
};

}  // namespace qor
