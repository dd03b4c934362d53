#include "hostnet/route_manager.h"

#include <gtest/gtest.h>

#include "hostnet/address_text.h"
#include "sim/memory_routing_table.h"

namespace qor {
namespace {

// Dereferences the optional unchecked, so it is used only for literals known to be valid.
ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

class RouteManagerTest : public ::testing::Test {
protected:
    RouteManagerTest() {
        table.adapter_list.push_back(
            {u"uplink", 2, {{addr("192.168.1.20"), addr("255.255.255.0")}}, {addr("192.168.1.1")}});
        // Destination 0 with mask 0 is the default route, whose gateway the manager reads.
        table.rows.push_back({0, 0, addr("192.168.1.1"), 2, 1, 4, 100, 254});
    }
    sim::MemoryRoutingTable table;
    Tmyrouters routerlist;
    // Key b has an empty mask, so its slot 1 stays free while c keeps slot 2.
    RouteSets sets = RouteSets::parse(
        u"[abroad]\r\n"
        u"a=198.51.100.0|255.255.255.0|ignored\r\n"
        u"b=198.51.101.0|\r\n"
        u"c=198.51.102.0|255.255.255.0\r\n");
    text bypass_ip = u"203.0.113.7";
    RouteManager routes{table, routerlist, sets, bypass_ip};
};

// Only four decimal parts of 0–255, with no leading zeros, spaces, hex or single-number forms, are
// accepted.
TEST(AddressText, DottedTextConvertsOnlyWhenItIsFourDecimalParts) {
    EXPECT_EQ(address_bytes(*dotted_to_address(u"192.168.1.1")),
              (std::array<std::uint8_t, 4>{192, 168, 1, 1}));
    EXPECT_EQ(address_to_dotted(addr("10.0.0.5")), u"10.0.0.5");
    EXPECT_EQ(address_bytes(*dotted_to_address(u"0.0.0.0")),
              (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    for (text bad : {u"", u"abc", u"1.2.3", u"1.2.3.4.5", u"1.2.3.256", u"1..3.4", u" 1.2.3.4",
                     u"010.0.0.1", u"10.0.0.01", u"00.1.2.3", u"0x0a.0.0.1", u"167772161"}) {
        EXPECT_FALSE(dotted_to_address(bad)) << to_utf8(bad);
    }
}

TEST_F(RouteManagerTest, RouteSetKeepsPositionsAndIgnoresExtraFields) {
    routes.makerouteset(u"ABROAD");  // set names compare like the INI file's own names
    EXPECT_EQ(routerlist[0].destionation, u"198.51.100.0");
    EXPECT_EQ(routerlist[0].mask, u"255.255.255.0");
    EXPECT_EQ(routerlist[0].gateway, u"192.168.1.1");
    EXPECT_FALSE(routerlist.in_use(1));
    EXPECT_EQ(routerlist[2].destionation, u"198.51.102.0");
}

// Rebuilding marks old slots free without clearing them: slot 2 still holds c's mask and gateway
// after the global route replaced the set.
TEST_F(RouteManagerTest, RebuildingFreesSlotsButKeepsTheirOtherFields) {
    routes.makerouteset(u"abroad");
    routes.makeglobalroute(u"aa");
    EXPECT_TRUE(routerlist.in_use(0));
    EXPECT_FALSE(routerlist.in_use(2));
    EXPECT_EQ(routerlist[2].mask, u"255.255.255.0");
    EXPECT_EQ(routerlist[2].gateway, u"192.168.1.1");
}

// An empty set name changes nothing, leaving the global route in slot 0; an unknown name frees
// every slot.
TEST_F(RouteManagerTest, EmptyNameLeavesTheListAndUnknownSetEmptiesIt) {
    routes.makeglobalroute(u"aa");
    routes.makerouteset(u"");
    EXPECT_EQ(routerlist[0].destionation, u"203.0.113.7");
    routes.makerouteset(u"nowhere");
    EXPECT_FALSE(routerlist.in_use(0));
}

// With the table unreadable the gateway is empty, and loading such a route adds no row.
TEST_F(RouteManagerTest, UnreadableTableGivesNoGatewayAndAddsNothing) {
    table.readable = false;
    routes.makeglobalroute(u"aa");
    EXPECT_EQ(routerlist[0].gateway, u"");
    table.readable = true;
    routes.loadroutetable();
    EXPECT_EQ(table.rows.size(), 1u);
}

TEST_F(RouteManagerTest, MalformedDestinationNeverTouchesTheDefaultRoute) {
    // Read unchecked, "abc" would be 0.0.0.0 and its removal would take the default route.
    RouteSets broken = RouteSets::parse(u"[x]\nk=abc|0.0.0.0\n");
    RouteManager manager{table, routerlist, broken, bypass_ip};
    manager.makerouteset(u"x");
    ASSERT_TRUE(routerlist.in_use(0));
    manager.loadroutetable();
    manager.delroutetable();
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].destination, 0u);
}

// Routes removed on a drop are added again on the next connect: the table goes from 1 row to 2, 1
// and 2.
TEST_F(RouteManagerTest, ConnectDropConnectAppliesTheRoutesAgain) {
    routes.makeglobalroute(u"aa");
    routes.loadroutetable();
    EXPECT_EQ(table.rows.size(), 2u);
    routes.delroutetable();
    EXPECT_EQ(table.rows.size(), 1u);
    routes.loadroutetable();
    EXPECT_EQ(table.rows.size(), 2u);
}

}  // namespace
}  // namespace qor
