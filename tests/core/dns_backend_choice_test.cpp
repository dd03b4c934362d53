// Which service carries the tunnel's DNS, for each kind of host the client meets.
#include <gtest/gtest.h>

#include "platform/tunnel_dns.h"

namespace qor::test {
namespace {

// The rows show the order of preference. The resolver service wins only together with its stub
// file; without the stub, NetworkManager takes over. resolvconf comes before NetworkManager and is
// chosen even when the file is not writable. NetworkManager and the plain file both need a
// writable file. A stub file with no resolver running is treated as a plain file.
TEST(DnsBackendChoiceTest, FollowsWhatOwnsTheResolver) {
    struct Case {
        const char* host;
        HostDnsFacts facts;
        DnsBackendKind expected;
    };
    // resolved, stub, resolvconf, NetworkManager, file writable
    const std::vector<Case> cases = {
        {"resolved with its stub file",
         {true, true, false, false, true},
         DnsBackendKind::SystemdResolved},
        {"resolved with NetworkManager on top",
         {true, true, true, true, true},
         DnsBackendKind::SystemdResolved},
        {"resolved running, file written by someone else",
         {true, false, false, true, true},
         DnsBackendKind::NetworkManager},
        {"stock desktop: NetworkManager alone",
         {false, false, false, true, true},
         DnsBackendKind::NetworkManager},
        {"resolvconf", {false, false, true, false, true}, DnsBackendKind::Resolvconf},
        {"resolvconf with NetworkManager",
         {false, false, true, true, false},
         DnsBackendKind::Resolvconf},
        {"plain file", {false, false, false, false, true}, DnsBackendKind::ResolverFile},
        {"read-only file, nothing else", {false, false, false, false, false}, DnsBackendKind::None},
        {"NetworkManager on a read-only /etc",
         {false, false, false, true, false},
         DnsBackendKind::None},
        {"stale stub file without resolved",
         {false, true, false, false, true},
         DnsBackendKind::ResolverFile},
    };
    for (const auto& c : cases) {
        // The host description is printed with any failing row.
        EXPECT_EQ(choose_dns_backend(c.facts), c.expected) << c.host;
    }
}

}  // namespace
}  // namespace qor::test
