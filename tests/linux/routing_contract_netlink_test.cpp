/*
 * Runs the shared RoutingContract typed suite against the rtnetlink routing table. NetlinkWorld
 * builds a veth pair inside a private network namespace and opens the routing socket there. If any
 * step fails, it records a reason and stops, and skip_reason reports that reason. The contract
 * tests then use table(), uplink_index() and the two helpers that reshape the default route.
 */
#include <memory>

#include "network_namespace.h"
#include "platform/linux/netlink_routing.h"
#include "shared/routing_contract.h"

namespace qor::contract {
namespace {

// A veth pair in a namespace of its own: the uplink v0 holds 192.0.2.2/24 and the default
// route through 192.0.2.1, whose neighbour entry is fixed.
class NetlinkWorld {
public:
    // Every early return leaves table_ and uplink_ unset, so callers must check skip_reason before
    // using table().
    NetlinkWorld() {
        if (!ns_.problem().empty()) {
            problem_ = ns_.problem();
            return;
        }
        // The && chain stops at the first ip command that fails, so later steps never run on a
        // half-built pair.
        bool built = ns_.ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"}) &&
                     ns_.ip({"addr", "add", "192.0.2.2/24", "dev", "v0"}) &&
                     ns_.ip({"link", "set", "v0", "up"}) && ns_.ip({"link", "set", "v1", "up"}) &&
                     ns_.ip({"route", "add", "default", "via", "192.0.2.1", "dev", "v0", "proto",
                             "static", "metric", "100"}) &&
                     ns_.ip({"neigh", "add", "192.0.2.1", "lladdr", "02:00:00:00:00:01", "dev",
                             "v0", "nud", "permanent"});
        if (!built) {
            problem_ = "cannot build a veth pair in a network namespace here";
            return;
        }
        // An rtnetlink socket belongs to the namespace it was created in, so it must be opened
        // inside, not in the test's own namespace.
        table_ = ns_.inside([] { return std::make_unique<linux_impl::NetlinkRouting>(); });
        if (!table_ || !table_->is_open()) {
            problem_ = "no rtnetlink socket inside the namespace";
            return;
        }
        // If no adapter named v0 is found, uplink_ stays 0.
        for (const auto& adapter : table_->adapters()) {
            if (adapter.name == u"v0") {
                uplink_ = adapter.index;
            }
        }
    }
    std::string skip_reason() const { return problem_; }
    RoutingTable& table() { return *table_; }
    std::uint32_t uplink_index() const { return uplink_; }
    void forget_gateway_neighbour() { ns_.ip({"neigh", "del", "192.0.2.1", "dev", "v0"}); }
    // As a PPPoE link or a mobile modem has it: `default dev v0`, no gateway.
    void make_default_route_device_only() {
        // `replace` swaps the gateway route for one that names only the device. The fixed
        // neighbour entry is then dropped because no gateway is left.
        ns_.ip({"route", "replace", "default", "dev", "v0", "proto", "static", "metric", "100"});
        forget_gateway_neighbour();
    }

private:
    testing::ScopedNetworkNamespace ns_;
    std::unique_ptr<linux_impl::NetlinkRouting> table_;
    std::uint32_t uplink_ = 0;
    std::string problem_;
};

// Instantiates every test of the RoutingContract pattern with NetlinkWorld as its world.
INSTANTIATE_TYPED_TEST_SUITE_P(Netlink, RoutingContract, NetlinkWorld);

}  // namespace
}  // namespace qor::contract
