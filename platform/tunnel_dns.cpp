#include "platform/tunnel_dns.h"

namespace qor {

DnsBackendKind choose_dns_backend(const HostDnsFacts& facts) {
    // resolved only decides when the resolver file actually leads to it: a host that runs it but
    // points the file elsewhere resolves through the file.
    if (facts.resolved_running && facts.resolv_conf_is_stub) {
        return DnsBackendKind::SystemdResolved;
    }
    if (facts.resolvconf_present) {
        return DnsBackendKind::Resolvconf;
    }
    if (!facts.resolv_conf_writable) {
        return DnsBackendKind::None;
    }
    return facts.network_manager_running ? DnsBackendKind::NetworkManager
                                         : DnsBackendKind::ResolverFile;
}

}  // namespace qor
