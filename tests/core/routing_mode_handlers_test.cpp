/*
 * Tests RoutingModeHandlers wired to a RouteManager over an in-memory table, two combo boxes and a
 * RecordingToolkit that captures each message box. The fixture gives routetype two items and
 * com_game one, and parses a route set whose single section lists 198.51.100.0. The tests check
 * which destination ends up first in routerlist after each selector event. They also check the
 * sequence of boxes that the adapter listing shows.
 */
#include "hostnet/routing_mode_handlers.h"

#include <gtest/gtest.h>

#include "hostnet/address_text.h"
#include "sim/memory_routing_table.h"
#include "sim/recording_toolkit.h"

namespace qor {
namespace {

ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

class RoutingModeHandlersTest : public ::testing::Test {
protected:
    RoutingModeHandlersTest() {
        table.rows.push_back({0, 0, addr("192.168.1.1"), 2, 1, 4, 100, 254});
        routetype.set_items({u"全局加速", u"abroad"});
        com_game.set_items({u"abroad"});
    }
    sim::MemoryRoutingTable table;
    Tmyrouters routerlist;
    RouteSets sets = RouteSets::parse(u"[abroad]\nk=198.51.100.0|255.255.255.0\n");
    text bypass_ip = u"203.0.113.7";
    // Members are initialised in declaration order, so routes and handlers must stay below every
    // member they take by reference, or they would bind to objects not yet constructed.
    RouteManager routes{table, routerlist, sets, bypass_ip};
    ComboBox routetype{"routetype"};
    ComboBox com_game{"com_game"};
    sim::RecordingToolkit toolkit;
    text title = u"栎桥IP代理 6.6";
    RoutingModeHandlers handlers{routes, {routetype, com_game}, table, toolkit, title};
};

TEST_F(RoutingModeHandlersTest, SelectorsBuildTheMatchingList) {
    routetype.set_item_index(1);
    handlers.routetypeChange();
    EXPECT_EQ(routerlist[0].destionation, u"198.51.100.0");

    routetype.set_item_index(0);
    handlers.routetypeChange();
    EXPECT_EQ(routerlist[0].destionation, u"203.0.113.7");

    com_game.set_item_index(-1);
    handlers.com_gameClick();  // nothing selected: the list stays
    EXPECT_EQ(routerlist[0].destionation, u"203.0.113.7");
    com_game.set_item_index(0);
    handlers.com_gameClick();
    EXPECT_EQ(routerlist[0].destionation, u"198.51.100.0");
}

TEST_F(RoutingModeHandlersTest, AdapterListingShowsOneFactPerBox) {
    // eth0 lists two address pairs, one of them empty, and no gateways; ppp0 has no addresses at
    // all.
    table.adapter_list = {
        {u"eth0", 0x1b, {{addr("192.168.1.20"), addr("255.255.255.0")}, {}}, {}},
        {u"ppp0", 7, {}, {}},
    };
    handlers.sButton3Click();
    std::vector<text> shown;
    for (const auto& m : toolkit.messages) {
        EXPECT_EQ(m.caption, title);
        shown.push_back(m.message);
    }
    // eth0 gives four boxes and ppp0 gives three. The index is shown as eight hex digits (0x1b
    // becomes "0000001b"), the count 2 includes the empty pair, and an adapter with no addresses
    // gets no address line.
    EXPECT_EQ(shown, (std::vector<text>{u"eth0", u"0000001b",
                                        u"2 IP Addresse(s): 192.168.1.20/255.255.255.0", u"",
                                        u"ppp0", u"00000007", u""}));
}

}  // namespace
}  // namespace qor
