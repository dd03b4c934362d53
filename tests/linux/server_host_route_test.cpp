/*
 * Tests server_host_route, which derives a /32 route to the VPN server from a forward table. The
 * result copies the main table's preferred default route, with the destination and mask replaced.
 * There is no result when the server is already reached by a more specific route or when there is
 * no default route. It also tests parsing and resolving the server's address and formatting it
 * back as dotted text.
 */
#include "platform/linux/pppd/server_host_route.h"

#include <gtest/gtest.h>

namespace qor::linux_impl {
namespace {

ipv4_address a(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t w) {
    return address_from_bytes({x, y, z, w});
}

const ipv4_address kServer = a(203, 0, 113, 9);
// All 32 mask bits are set, so the route matches the server's address alone.
const ipv4_address kHostMask = 0xFFFFFFFFu;
// The positional fields include next_hop, metric and table. 254 is the main table, and the metric
// here is 100.
const ForwardRow kViaGateway{0, 0, a(192, 168, 1, 1), 2, 1, 16, 100, 254};
const ForwardRow kLan{a(192, 168, 1, 0), a(255, 255, 255, 0), 0, 2, 1, 2, 100, 254};

TEST(ServerHostRouteTest, OnlyAServerReachedByTheDefaultRouteGetsOneThroughItsGateway) {
    const ForwardRow modem{0, 0, 0, 7, 1, 4, 0, 254};  // default dev wwan0
    ForwardRow backup = kViaGateway;
    backup.next_hop = a(192, 168, 1, 254);
    backup.metric = 600;
    ForwardRow other_table = kViaGateway;
    other_table.next_hop = a(10, 1, 1, 1);
    other_table.metric = 0;
    other_table.table = 100;
    const ForwardRow to_server_net{
        a(203, 0, 113, 0), a(255, 255, 255, 0), a(192, 168, 1, 3), 2, 1, 4, 0, 254};
    struct Case {
        const char* name;
        std::vector<ForwardRow> table;
        ipv4_address server;
        std::optional<ForwardRow> route;  // destination and mask aside, the row it copies
    } cases[] = {
        {"beyond the gateway", {kViaGateway, kLan}, kServer, kViaGateway},
        {"on the local network", {kViaGateway, kLan}, a(192, 168, 1, 50), std::nullopt},
        {"behind a route of its own", {kViaGateway, to_server_net}, kServer, std::nullopt},
        {"device-only default route", {modem}, kServer, modem},
        {"the preferred of two defaults", {backup, kViaGateway}, kServer, kViaGateway},
        {"another table's default is not the main one",
         {other_table, kViaGateway},
         kServer,
         kViaGateway},
        {"no default route", {kLan}, kServer, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = server_host_route(c.table, c.server);
        ASSERT_EQ(c.route.has_value(), route.has_value());
        if (route) {
            ForwardRow expected = *c.route;
            expected.destination = c.server;
            expected.mask = kHostMask;
            // The result must equal the chosen row field for field, apart from destination and
            // mask.
            EXPECT_EQ(expected, *route);
        }
    }
}

TEST(ServerHostRouteTest, AddressesComeFromDottedTextOrALookUp) {
    EXPECT_EQ(a(10, 0, 0, 1), server_ipv4_address(u"10.0.0.1"));
    // This depends on the system resolver mapping localhost to 127.0.0.1.
    EXPECT_EQ(a(127, 0, 0, 1), server_ipv4_address(u"localhost"));
    EXPECT_EQ("203.0.113.9", dotted_ipv4(kServer));
}

}  // namespace
}  // namespace qor::linux_impl
