// The route sets in the main window: gathered after the login from the back end and the user's
// file, offered by both selectors, built into the route list by their events, applied with a
// connection and removed at its end.
#include <fstream>

#include "hostnet/address_text.h"
#include "hostnet/route_set_sources.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

// Dereferences the parse result without a check, so callers pass only well-formed dotted
// addresses.
ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

// The route-set address on the account host acct1 that serve_happy_back_end's discovery reply
// names; each test's reply for it holds the abroad set.
const char* kRouteSetUrl = "http://acct1/sysadmin/useradmin/routesetqor66.php";

class MainWindowRouteSetsTest : public ModelTest {
protected:
    MainWindowRouteSetsTest() {
        routing.adapter_list.push_back(
            {u"uplink", 2, {{addr("192.168.1.20"), addr("255.255.255.0")}}, {addr("192.168.1.1")}});
        routing.rows.push_back(kDefaultRoute);
        serve_happy_back_end();
        // b= has an empty value and c has a /23 mask; lines end in CRLF, while the user files in
        // these tests use bare LF.
        http.gets[kRouteSetUrl] =
            "[abroad]\r\na=198.51.100.0|255.255.255.0\r\nb=\r\nc=198.51.102.0|255.255.254.0\r\n";
    }

    // Writes the user's file under a per-test name so tests do not share one, and makes the login
    // succeed as alice. The file is set after make_app and before start, because the sets are
    // gathered during start's login.
    bool start_with_user_file(const std::string& content) {
        user_file = ::testing::TempDir() + "route-sets-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        // Binary mode writes the text byte for byte, so the LF line endings reach the reader
        // untranslated.
        std::ofstream(user_file, std::ios::binary) << content;
        toolkit.on_modal = [](WindowModel& w) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&w)) {
                type_and_login(*login);
            }
        };
        make_app();
        app->route_sets_file = from_utf8(user_file);
        return app->start();
    }

    // The rows besides the default route, as (destination, mask, next hop) texts.
    std::vector<std::string> added_routes() const {
        std::vector<std::string> out;
        for (const auto& row : routing.rows) {
            if (!(row == kDefaultRoute)) {
                out.push_back(to_utf8(address_to_dotted(row.destination) + u"/" +
                                      address_to_dotted(row.mask) + u" via " +
                                      address_to_dotted(row.next_hop)));
            }
        }
        // Sorted so that comparisons do not depend on the order in which rows were added.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The routing table's only row before a connection; added_routes filters it out by equality.
    const ForwardRow kDefaultRoute{0, 0, addr("192.168.1.1"), 2, 1, 4, 100, 254};
    std::string user_file;
};

TEST_F(MainWindowRouteSetsTest, LoginOffersEverySetAndStartsInTheGlobalModeWithItsBypassRoute) {
    // The sets come in the order shipped set, the back end's abroad, the user file's mine. The
    // routing-mode selector puts the global entry first and starts on it.
    ASSERT_TRUE(start_with_user_file("[mine]\nx=203.0.113.0|255.255.255.0\n"));
    auto& w = *app->frmmain();
    EXPECT_EQ(w.routetype.items(),
              (std::vector<text>{u"全局加速", kShippedRouteSetName, u"abroad", u"mine"}));
    EXPECT_EQ(w.routetype.item_index(), 0);
    EXPECT_TRUE(w.routetype.visible());
    EXPECT_TRUE(w.sLabel5.visible());
    EXPECT_EQ(w.com_game.items(), (std::vector<text>{kShippedRouteSetName, u"abroad", u"mine"}));
    EXPECT_TRUE(w.com_game.enabled());
    // The bypass route is in the list before any selector event.
    EXPECT_EQ(app->routerlist[0].destionation, u"5.6.7.8");
    EXPECT_EQ(app->routerlist[0].mask, u"255.255.255.255");
    EXPECT_EQ(app->routerlist[0].gateway, u"192.168.1.1");
    EXPECT_TRUE(messages().empty());
    // The first show's refill of the line choices keeps the sets on offer.
    loop.advance(1000);
    EXPECT_EQ(w.com_game.items().size(), 3u);
    // After the refill, com_game keeps all three sets but has none selected.
    EXPECT_EQ(w.com_game.item_index(), -1);
}

TEST_F(MainWindowRouteSetsTest, BadLinesAreToldOnceAndNeverReachTheList) {
    http.gets[kRouteSetUrl] = "[abroad]\r\na=198.51.100.1|255.255.255.0\r\n";
    ASSERT_TRUE(
        start_with_user_file("[mine]\nx=203.0.113.0|255.0.255.0\ny=192.0.2.0|255.255.255.0\n"));
    // Both bad lines arrive in a single message. The file's line is prefixed by the file's path
    // and line number, while the back end's line appears as its text alone.
    ASSERT_EQ(toolkit.messages.size(), 1u);
    const text& shown = toolkit.messages[0].message;
    EXPECT_NE(shown.find(u"a=198.51.100.1|255.255.255.0"), text::npos) << to_utf8(shown);
    EXPECT_NE(shown.find(from_utf8(user_file) + u" 行 2: x=203.0.113.0|255.0.255.0"), text::npos)
        << to_utf8(shown);
    auto& w = *app->frmmain();
    w.routetype.user_select(w.routetype.index_of(u"mine"));
    // The rejected x leaves slot 0 empty, as an empty value does, so y still lands in slot 1.
    EXPECT_FALSE(app->routerlist.in_use(0));
    EXPECT_EQ(app->routerlist[1].destionation, u"192.0.2.0");
}

TEST_F(MainWindowRouteSetsTest, SelectorEventsBuildTheChosenList) {
    ASSERT_TRUE(start_with_user_file(""));
    auto& w = *app->frmmain();
    // Choosing a set fills routerlist slot by slot in entry order: a goes in 0, the empty b leaves
    // 1 unused, and c goes in 2.
    w.routetype.user_select(w.routetype.index_of(u"abroad"));
    EXPECT_EQ(app->routerlist[0].destionation, u"198.51.100.0");
    EXPECT_FALSE(app->routerlist.in_use(1));  // the empty value keeps its slot
    EXPECT_EQ(app->routerlist[2].destionation, u"198.51.102.0");

    // Index 0 of com_game is the shipped set; it replaces the abroad entries and ends after slot
    // 3.
    w.com_game.user_select(0);
    EXPECT_EQ(app->routerlist[0].destionation, u"10.0.0.0");
    EXPECT_EQ(app->routerlist[3].destionation, u"169.254.0.0");
    EXPECT_FALSE(app->routerlist.in_use(4));

    // Back on the global entry, the list holds only the bypass route, and the old slot 2 is
    // cleared rather than left over.
    w.routetype.user_select(0);
    EXPECT_EQ(app->routerlist[0].destionation, u"5.6.7.8");
    EXPECT_FALSE(app->routerlist.in_use(2));
}

TEST_F(MainWindowRouteSetsTest, AConnectionAppliesExactlyTheSetsRoutesAndItsEndRemovesThem) {
    ASSERT_TRUE(start_with_user_file(""));
    // The first show runs before the connection.
    loop.advance(1000);
    auto& w = *app->frmmain();
    w.routetype.user_select(w.routetype.index_of(u"abroad"));
    // Only the two non-empty entries become routing rows, each via the adapter's gateway.
    w.btn_conn.click();
    EXPECT_TRUE(app->connection.routes_applied);
    EXPECT_EQ(added_routes(),
              (std::vector<std::string>{"198.51.100.0/255.255.255.0 via 192.168.1.1",
                                        "198.51.102.0/255.255.254.0 via 192.168.1.1"}));
    EXPECT_FALSE(w.routetype.enabled());  // no change of mode while the routes are in
    w.btn_disconn.click();
    EXPECT_FALSE(app->connection.routes_applied);
    EXPECT_TRUE(added_routes().empty());
    EXPECT_TRUE(w.routetype.enabled());
}

// In the global mode the only added row is the bypass route via the local gateway, and the
// disconnect removes it.
TEST_F(MainWindowRouteSetsTest, AConnectionInTheGlobalModeKeepsTheBackEndOnTheLocalGateway) {
    ASSERT_TRUE(start_with_user_file(""));
    loop.advance(1000);
    auto& w = *app->frmmain();
    w.btn_conn.click();
    EXPECT_EQ(added_routes(),
              (std::vector<std::string>{"5.6.7.8/255.255.255.255 via 192.168.1.1"}));
    w.btn_disconn.click();
    EXPECT_TRUE(added_routes().empty());
}

}  // namespace
}  // namespace qor::test
