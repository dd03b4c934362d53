// The route-set store: checked loading of one source, the merge of the three sources in their
// order, and the route list a set builds.
#include <gtest/gtest.h>

#include "hostnet/address_text.h"
#include "hostnet/route_manager.h"
#include "hostnet/route_set_sources.h"
#include "sim/memory_routing_table.h"

namespace qor {
namespace {

// Dereferences the optional unchecked, so it is used only for valid literals.
ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

text numbered_set(const char16_t* name, int keys) {
    text ini = text(u"[") + name + u"]\n";
    for (int i = 0; i < keys; ++i) {
        // 10.<i/256>.<i%256>.0/24: every key a distinct, valid network
        ini += u"k" + to_text(i) + u"=10." + to_text(i / 256) + u"." + to_text(i % 256) +
               u".0|255.255.255.0\n";
    }
    return ini;
}

TEST(RouteSetLoad, EachBadValueIsToldAndKeepsItsSlotFree) {
    struct Case {
        const char16_t* value;
        std::optional<RouteSetProblem> problem;
    };
    const Case cases[] = {
        {u"198.51.100.0|255.255.255.0", std::nullopt},
        {u"198.51.100.7|255.255.255.255|note", std::nullopt},
        {u"0.0.0.0|0.0.0.0", std::nullopt},
        {u"198.51.100.0", RouteSetProblem::MissingMask},
        {u"198.51.100.0|", RouteSetProblem::MissingMask},
        {u"|255.255.255.0", RouteSetProblem::NotAnAddress},
        {u"example.com|255.255.255.0", RouteSetProblem::NotAnAddress},
        {u"010.0.0.0|255.0.0.0", RouteSetProblem::NotAnAddress},
        {u"10.0.0.0|255.0.0.00", RouteSetProblem::NotAnAddress},
        {u"10.0.0.0|/8", RouteSetProblem::NotAnAddress},
        {u"10.0.0.0|255.0.255.0", RouteSetProblem::MaskNotPrefix},
        {u"10.1.0.0|255.0.0.0", RouteSetProblem::HostBitsSet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.value));
        std::vector<RouteSetNotice> notices;
        auto sets =
            RouteSets::load(text(u"[s]\nfirst=") + c.value + u"\nlast=192.0.2.0|255.255.255.0\n",
                            u"mine.ini", notices);
        EXPECT_EQ(sets.keys(u"s"), (std::vector<text>{u"first", u"last"}));
        EXPECT_EQ(sets.value(u"s", u"last"), u"192.0.2.0|255.255.255.0");
        if (c.problem) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].problem, *c.problem);
            EXPECT_EQ(notices[0].source, u"mine.ini");
            EXPECT_EQ(notices[0].line, 2u);
            EXPECT_EQ(notices[0].content, text(u"first=") + c.value);
            EXPECT_EQ(sets.value(u"s", u"first"), u"");
        } else {
            EXPECT_TRUE(notices.empty());
            EXPECT_EQ(sets.value(u"s", u"first"), c.value);
        }
    }
}

TEST(RouteSetLoad, LinesOutsideASetAndReservedNamesAreTold) {
    std::vector<RouteSetNotice> notices;
    auto sets = RouteSets::load(
        u"\uFEFFstray=10.0.0.0|255.0.0.0\n"
        u"; a comment\n"
        u"[全局加速]\n"
        u"a=10.0.0.0|255.0.0.0\n"
        u"[]\n"
        u"[ok]\n"
        u"no equals sign\n"
        u"b=10.0.0.0|255.0.0.0\n",
        u"f", notices);
    EXPECT_EQ(sets.names(), (std::vector<text>{u"ok"}));
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[0].problem, RouteSetProblem::NotInASet);
    EXPECT_EQ(notices[0].line, 1u);
    EXPECT_EQ(notices[1].problem, RouteSetProblem::ReservedName);
    EXPECT_EQ(notices[1].line, 3u);
    EXPECT_EQ(notices[2].problem, RouteSetProblem::ReservedName);
    EXPECT_EQ(notices[3].problem, RouteSetProblem::NotInASet);
    EXPECT_EQ(notices[3].line, 7u);
}

TEST(RouteSetLoad, OnlyTheFirst2000KeysOfASetAreKept) {
    std::vector<RouteSetNotice> notices;
    auto sets =
        RouteSets::load(numbered_set(u"big", 2500) + numbered_set(u"small", 3), u"f", notices);
    auto keys = sets.keys(u"big");
    ASSERT_EQ(keys.size(), kMaxRouteSetKeys);
    EXPECT_EQ(keys.back(), u"k1999");
    EXPECT_EQ(sets.keys(u"small").size(), 3u);  // the limit is per set
    ASSERT_EQ(notices.size(), 1u);              // told once, at the 2001st key
    EXPECT_EQ(notices[0].problem, RouteSetProblem::TooManyKeys);
    EXPECT_EQ(notices[0].line, 2002u);
}

// Sets merge in order: the shipped set, then the back end's reply, then the user file. A later set
// with the same name, compared case-insensitively, replaces the earlier one whole. It keeps the
// earlier position and spelling, so ABROAD becomes abroad holding only mine. The user's set named
// like the shipped one likewise replaces the shipped keys.
TEST(RouteSetSources, LaterSourcesReplaceSetsOfTheSameNameWhole) {
    RouteSetSources sources;
    sources.backend_reply =
        u"[abroad]\r\na=198.51.100.0|255.255.255.0\r\nb=198.51.101.0|255.255.255.0\r\n"
        u"[games]\r\ng=203.0.113.0|255.255.255.0\r\n";
    sources.user_file =
        u"[ABROAD]\nmine=192.0.2.0|255.255.255.0\n[局域网直连]\nonly=10.0.0.0|255.0.0.0\n"
        u"[own]\nx=100.64.0.0|255.192.0.0\n";
    sources.user_file_name = u"route-sets.ini";
    std::vector<RouteSetNotice> notices;
    auto sets = merge_route_set_sources(sources, notices);
    EXPECT_TRUE(notices.empty());
    // The shipped set first, then the back end's, then the user's new ones.
    EXPECT_EQ(sets.names(), (std::vector<text>{kShippedRouteSetName, u"abroad", u"games", u"own"}));
    EXPECT_EQ(sets.keys(u"abroad"), (std::vector<text>{u"mine"}));
    EXPECT_EQ(sets.keys(kShippedRouteSetName), (std::vector<text>{u"only"}));
    EXPECT_EQ(sets.keys(u"games"), (std::vector<text>{u"g"}));
}

// With empty sources only the shipped set remains. It holds the private and link-local ranges
// 10/8, 172.16/12, 192.168/16 and 169.254/16.
TEST(RouteSetSources, WithoutOutsideSourcesOnlyTheShippedSetKeepsTheLocalNetworksLocal) {
    std::vector<RouteSetNotice> notices;
    auto sets = merge_route_set_sources({}, notices);
    EXPECT_TRUE(notices.empty());
    ASSERT_EQ(sets.names(), (std::vector<text>{kShippedRouteSetName}));
    std::vector<text> values;
    for (const auto& key : sets.keys(kShippedRouteSetName)) {
        values.push_back(sets.value(kShippedRouteSetName, key));
    }
    EXPECT_EQ(values, (std::vector<text>{u"10.0.0.0|255.0.0.0", u"172.16.0.0|255.240.0.0",
                                         u"192.168.0.0|255.255.0.0", u"169.254.0.0|255.255.0.0"}));
}

TEST(RouteSetSources, BadLinesOfEverySourceAreToldWithTheirSource) {
    RouteSetSources sources;
    sources.backend_reply = u"[p]\na=1.2.3|255.0.0.0\n";
    sources.user_file = u"[u]\n\nb=10.0.0.0|255.0.255.0\n";
    sources.user_file_name = u"/home/u/.config/qorclient/route-sets.ini";
    std::vector<RouteSetNotice> notices;
    merge_route_set_sources(sources, notices);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].source, kBackendRouteSetsSource);
    EXPECT_EQ(notices[1].source, sources.user_file_name);
    EXPECT_EQ(notices[1].line, 3u);
}

class RouteSetListTest : public ::testing::Test {
protected:
    RouteSetListTest() { table.rows.push_back({0, 0, addr("192.168.1.1"), 2, 1, 4, 100, 254}); }
    sim::MemoryRoutingTable table;
    Tmyrouters routerlist;
    RouteSets sets;
    text bypass_ip = u"203.0.113.7";
    RouteManager routes{table, routerlist, sets, bypass_ip};
};

// Slots follow key positions. The empty value, which gives no notice, and the bad one, which gives
// one, each leave their slot free, so third still lands in slot 2.
TEST_F(RouteSetListTest, ABadOrEmptyValueKeepsItsSlotSoLaterRoutesKeepTheirPlaces) {
    std::vector<RouteSetNotice> notices;
    sets = RouteSets::load(
        u"[s]\nempty=\nbad=10.1.0.0|255.0.0.0\nthird=198.51.100.0|255.255.255.0\n", u"f", notices);
    routes.makerouteset(u"s");
    EXPECT_FALSE(routerlist.in_use(0));
    EXPECT_FALSE(routerlist.in_use(1));
    EXPECT_EQ(routerlist[2].destionation, u"198.51.100.0");
    EXPECT_EQ(notices.size(), 1u);  // the empty value is a placeholder, not a fault
}

// The last slot holds key 1999 and every slot is used, so the 2000 kept keys fill kRouteSlots
// exactly.
TEST_F(RouteSetListTest, A2500KeySetFillsExactlyTheListsSlots) {
    std::vector<RouteSetNotice> notices;
    sets = RouteSets::load(numbered_set(u"big", 2500), u"f", notices);
    routes.makerouteset(u"big");
    EXPECT_EQ(routerlist[kRouteSlots - 1].destionation, u"10.7.207.0");  // key 1999
    std::size_t used = 0;
    for (std::size_t i = 0; i < routerlist.size(); ++i) {
        used += routerlist.in_use(i) ? 1 : 0;
    }
    EXPECT_EQ(used, kRouteSlots);
}

TEST_F(RouteSetListTest, RemovalLeavesOtherRoutesToAListedDestination) {
    table.adapter_list.push_back(
        {u"uplink", 2, {{addr("10.0.0.20"), addr("255.0.0.0")}}, {addr("10.0.0.1")}});
    table.rows.clear();
    table.rows.push_back({0, 0, addr("10.0.0.1"), 2, 1, 4, 100, 254});
    // The LAN's own link route and a link-local route the network manager made.
    const ForwardRow lan{addr("10.0.0.0"), addr("255.0.0.0"), 0, 2, 1, 2, 100, 254};
    const ForwardRow link_local{addr("169.254.0.0"), addr("255.255.0.0"), 0, 2, 1, 3, 1000, 254};
    table.rows.push_back(lan);
    table.rows.push_back(link_local);
    std::vector<RouteSetNotice> notices;
    sets = RouteSets::load(kShippedRouteSets, u"shipped", notices);
    routes.makerouteset(kShippedRouteSetName);
    routes.loadroutetable();
    routes.delroutetable();
    // forward_table returns an optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(table.forward_table());
    auto rows = *table.forward_table();
    auto has = [&](const ForwardRow& wanted) {
        return std::find(rows.begin(), rows.end(), wanted) != rows.end();
    };
    EXPECT_TRUE(has(lan));
    EXPECT_TRUE(has(link_local));
    EXPECT_EQ(rows.size(), 3u);
}

}  // namespace
}  // namespace qor
