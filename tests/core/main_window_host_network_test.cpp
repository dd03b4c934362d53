// The main window's routes and DNS around the process: routes built through the mode controls go
// again at close only while they are applied; the first show records the local adapter's DNS
// servers.
#include "hostnet/address_text.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

ipv4_address addr(const char* dotted) {
    return *dotted_to_address(from_utf8(dotted));
}

class MainWindowHostNetworkTest : public ModelTest {
protected:
    MainWindowHostNetworkTest() {
        routing.adapter_list.push_back(
            {u"uplink", 2, {{addr("192.168.1.20"), addr("255.255.255.0")}}, {addr("192.168.1.1")}});
        routing.rows.push_back({0, 0, addr("192.168.1.1"), 2, 1, 4, 100, 254});
        dns_servers.adapters[u"uplink"] = {u"", u"192.168.1.1"};
    }

    bool has_route_to(const char* destination) const {
        for (const auto& row : routing.rows) {
            if (row.destination == addr(destination)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(MainWindowHostNetworkTest, CloseRemovesTheBypassRouteOnlyWhileRoutesAreApplied) {
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied);
        routing.rows.resize(1);
        ASSERT_TRUE(start_logged_in());
        auto& main = *app->frmmain();
        ASSERT_EQ(app->session.bypass_ip, u"5.6.7.8");
        main.routetype.user_select(0);  // global mode: one host route for the back end
        main.sButton1.click();          // apply it
        ASSERT_TRUE(has_route_to("5.6.7.8"));
        app->connection.routes_applied = applied;
        main.close();
        EXPECT_TRUE(app->exited());
        EXPECT_EQ(has_route_to("5.6.7.8"), !applied);
        EXPECT_TRUE(has_route_to("0.0.0.0"));
    }
}

TEST_F(MainWindowHostNetworkTest, FirstShowRecordsTheLocalAdaptersDns) {
    ASSERT_TRUE(start_logged_in());
    // The creation builds the global mode's list, whose first slot names the local gateway.
    EXPECT_TRUE(app->routerlist.in_use(0));
    EXPECT_EQ(app->routerlist.size(), kRouteSlots);
    loop.advance(1000);
    EXPECT_EQ(app->dns_state.saved_dns, u"192.168.1.1");
    EXPECT_EQ(app->dns_state.saved_dns_source, u"3");
    EXPECT_TRUE(dns_servers.writes.empty());
}

TEST_F(MainWindowHostNetworkTest, FirstShowWithoutARouteListLeavesTheDnsStateEmpty) {
    // A discovery reply without a bypass address leaves the global mode's list empty.
    serve_happy_back_end();
    http.gets[kDiscoveryPrimary] = "1.2.3.4|6.6-1|acct1|(http://dl/new.exe)|2";
    ASSERT_TRUE(start([](Tfrmlogin& l) { type_and_login(l); }));
    ASSERT_TRUE(app->session.logged_in);
    EXPECT_FALSE(app->routerlist.in_use(0));
    loop.advance(1000);
    EXPECT_EQ(app->mainshow_pending, u"1");
    EXPECT_TRUE(app->dns_state.saved_dns_source.empty());
    EXPECT_EQ(dns_servers.reads, 0);
}

}  // namespace
}  // namespace qor::test
