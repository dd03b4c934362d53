/*
 * Contract tests for how RouteManager turns route lists into rows of a routing table supplied by
 * World. SetUp builds the world, skips the test when the world cannot be built, and takes a
 * snapshot of the table in before_, so added_rows() reports only what a test added. manager()
 * builds a RouteManager over the table and the fixture's route slots, route sets and bypass
 * address; tests fill sets_ before calling it. Each test then follows the same order:
 * makeglobalroute or makerouteset fills the slots, loadroutetable adds their rows, and
 * delroutetable takes them away.
 */
#pragma once
// Route list behaviour against a routing table, run once on the in-memory table and once on
// the kernel's inside a network namespace. Each folder instantiates it with its own World:
//   World() builds an uplink adapter 192.0.2.2/24 whose default route goes through 192.0.2.1
//   (protocol static, metric 100) with a neighbour entry for 192.0.2.1;
//   skip_reason() is non-empty when the world cannot be built here;
//   table(), uplink_index(), forget_gateway_neighbour(), make_default_route_device_only()
//   (the default route goes straight on the uplink, without a gateway).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "hostnet/address_text.h"
#include "hostnet/route_manager.h"

namespace qor::contract {

// Every caller here passes a well-formed dotted literal.
inline ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

template <class World>
class RoutingContract : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body; the snapshot is taken only once the world is
    // complete.
    void SetUp() override {
        world_ = std::make_unique<World>();
        if (auto why = world_->skip_reason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        before_ = rows();
    }

    std::vector<ForwardRow> rows() { return world_->table().forward_table().value(); }
    RouteManager manager() { return RouteManager(world_->table(), routerlist_, sets_, bypass_ip_); }
    // Compares whole rows, so a row that differs from its old version in any field counts as
    // added.
    std::vector<ForwardRow> added_rows() {
        std::vector<ForwardRow> added;
        for (const auto& row : rows()) {
            if (std::find(before_.begin(), before_.end(), row) == before_.end()) {
                added.push_back(row);
            }
        }
        return added;
    }
    // Searches the snapshot, not the current table, for the row with destination 0 and mask 0.
    ForwardRow default_route() {
        for (const auto& row : before_) {
            if (row.destination == 0 && row.mask == 0) {
                return row;
            }
        }
        ADD_FAILURE() << "the world has no default route";
        return {};
    }
    // Counts by destination alone, so rows with other masks or gateways are included.
    std::size_t rows_to(const char* destination) {
        auto all = rows();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const auto& r) {
            return r.destination == addr(destination);
        }));
    }

    std::unique_ptr<World> world_;
    std::vector<ForwardRow> before_;
    Tmyrouters routerlist_;
    RouteSets sets_;
    // The address that global mode routes around the tunnel.
    text bypass_ip_ = u"203.0.113.7";
};

TYPED_TEST_SUITE_P(RoutingContract);

// Global mode fills only slot 0, with a host route to the bypass address through the default
// route's gateway; the loaded row also takes the default route's type, protocol and metric.
TYPED_TEST_P(RoutingContract, GlobalModeAddsOneHostRouteCopyingTheDefaultRoute) {
    auto routes = this->manager();
    routes.makeglobalroute(u"aa");
    EXPECT_EQ(this->routerlist_[0].destionation, u"203.0.113.7");
    EXPECT_EQ(this->routerlist_[0].mask, u"255.255.255.255");
    EXPECT_EQ(this->routerlist_[0].gateway, u"192.0.2.1");
    EXPECT_FALSE(this->routerlist_.in_use(1));

    routes.loadroutetable();
    auto added = this->added_rows();
    ASSERT_EQ(added.size(), 1u);
    const ForwardRow defaults = this->default_route();
    EXPECT_EQ(added[0].destination, addr("203.0.113.7"));
    EXPECT_EQ(added[0].mask, addr("255.255.255.255"));
    EXPECT_EQ(added[0].next_hop, addr("192.0.2.1"));
    EXPECT_EQ(added[0].interface_index, this->world_->uplink_index());
    EXPECT_EQ(added[0].type, defaults.type);
    EXPECT_EQ(added[0].protocol, defaults.protocol);
    EXPECT_EQ(added[0].metric, defaults.metric);
}

TYPED_TEST_P(RoutingContract, WithoutNeighbourEntryTheRouteStillGoesThroughTheGateway) {
    this->world_->forget_gateway_neighbour();
    auto routes = this->manager();
    routes.makeglobalroute(u"aa");
    routes.loadroutetable();
    auto added = this->added_rows();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].next_hop, addr("192.0.2.1"));
    EXPECT_EQ(added[0].interface_index, this->world_->uplink_index());
}

TYPED_TEST_P(RoutingContract, DeviceOnlyDefaultRouteKeepsTheUplinkForTheBypassRoute) {
    this->world_->make_default_route_device_only();
    // The world change rewrote the default route, so the snapshot is retaken; otherwise the new
    // default row would count as added.
    this->before_ = this->rows();
    auto routes = this->manager();
    routes.makeglobalroute(u"aa");
    EXPECT_EQ(this->routerlist_[0].gateway, u"0.0.0.0");
    routes.loadroutetable();
    auto added = this->added_rows();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].destination, addr("203.0.113.7"));
    EXPECT_EQ(added[0].next_hop, 0u);
    EXPECT_EQ(added[0].interface_index, this->world_->uplink_index());
    routes.delroutetable();
    EXPECT_TRUE(this->added_rows().empty());
}

TYPED_TEST_P(RoutingContract, RemovalTakesTheListedRoutesAndLeavesOthersToTheirDestinations) {
    this->sets_ = RouteSets::parse(u"[abroad]\nnet=198.51.100.0|255.255.255.0\n");
    auto routes = this->manager();
    routes.makerouteset(u"abroad");
    routes.loadroutetable();
    // A route to the same network through another gateway (someone else's), one to the same
    // address with another mask, and one to an unlisted network.
    ForwardRow other = this->default_route();
    other.destination = addr("198.51.100.0");
    other.mask = addr("255.255.255.0");
    other.next_hop = addr("192.0.2.254");
    other.metric = 50;
    ASSERT_TRUE(this->world_->table().add_route(other));
    ForwardRow wider = other;
    wider.mask = addr("255.255.254.0");
    wider.next_hop = addr("192.0.2.1");
    ASSERT_TRUE(this->world_->table().add_route(wider));
    ForwardRow unlisted = other;
    unlisted.destination = addr("203.0.113.0");
    ASSERT_TRUE(this->world_->table().add_route(unlisted));
    ASSERT_EQ(this->rows_to("198.51.100.0"), 3u);

    routes.delroutetable();
    ASSERT_EQ(this->rows_to("198.51.100.0"), 2u);
    const auto rows = this->world_->table().forward_table();
    ASSERT_TRUE(rows);
    for (const auto& row : *rows) {
        if (row.destination == addr("198.51.100.0")) {
            EXPECT_TRUE(row.next_hop == addr("192.0.2.254") || row.mask == addr("255.255.254.0"));
        }
    }
    EXPECT_EQ(this->rows_to("203.0.113.0"), 1u);
    EXPECT_EQ(this->rows_to("0.0.0.0"), 1u);

    // The list survives its removal: the next connection applies it again.
    routes.loadroutetable();
    EXPECT_EQ(this->rows_to("198.51.100.0"), 3u);
}

TYPED_TEST_P(RoutingContract, RouteSetWithMoreKeysThanSlotsFillsEverySlot) {
    text ini = u"[big]\n";
    for (int i = 0; i < 2500; ++i) {
        ini += u"k" + to_text(i) + u"=10." + to_text(i / 250) + u"." + to_text(i % 250) +
               u".1|255.255.255.255\n";
    }
    this->sets_ = RouteSets::parse(ini);
    auto routes = this->manager();
    routes.makerouteset(u"big");
    EXPECT_EQ(this->routerlist_[1999].destionation, u"10.7.249.1");

    routes.loadroutetable();
    // Only 2000 slots exist, so 2000 rows are added and the other 500 keys are dropped.
    EXPECT_EQ(this->added_rows().size(), 2000u);
    EXPECT_EQ(this->rows_to("10.8.0.1"), 0u);  // key 2001 is not read
    routes.delroutetable();
    EXPECT_TRUE(this->added_rows().empty());
}

// An empty first key leaves slot 0 unused; even though slot 1 holds the second key, loading adds
// no row.
TYPED_TEST_P(RoutingContract, EmptyFirstKeyAddsNothing) {
    this->sets_ = RouteSets::parse(u"[gaps]\nfirst=\nsecond=198.51.100.0|255.255.255.0\n");
    auto routes = this->manager();
    routes.makerouteset(u"gaps");
    EXPECT_FALSE(this->routerlist_.in_use(0));
    EXPECT_TRUE(this->routerlist_.in_use(1));
    routes.loadroutetable();
    EXPECT_TRUE(this->added_rows().empty());
}

REGISTER_TYPED_TEST_SUITE_P(RoutingContract, GlobalModeAddsOneHostRouteCopyingTheDefaultRoute,
                            WithoutNeighbourEntryTheRouteStillGoesThroughTheGateway,
                            DeviceOnlyDefaultRouteKeepsTheUplinkForTheBypassRoute,
                            RemovalTakesTheListedRoutesAndLeavesOthersToTheirDestinations,
                            RouteSetWithMoreKeysThanSlotsFillsEverySlot, EmptyFirstKeyAddsNothing);

}  // namespace qor::contract
