// A caller polkit refuses gets dial-up code 5 with a text that says what was refused, and
// nothing reaches the host; a helper that cannot be reached gives 633 with a text naming it.

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

using HelperRefusalTest = HelperBusTest;

// Allowing only the routes-and-DNS action leaves the caller without kActionConnect, so both
// writing the entry and dialling are refused with AccessDenied.
TEST_F(HelperRefusalTest, RefusedConnectGivesAccessDeniedWithItsText) {
    authority.allow({helper_bus::kActionRoutesDns}, {::geteuid()});
    EXPECT_EQ(dialup.PutAllEntryProps(u"line1", pptp_entry()), ras_error::AccessDenied);
    RasHandle handle = 0;
    EXPECT_EQ(dialup.ConnectEx({u"line1", u"bob", u"pw"}, handle, [](const DialNotification&) {}),
              ras_error::AccessDenied);
    const std::string shown = to_utf8(dialup.error_text(ras_error::AccessDenied));
    EXPECT_NE(shown.find("may not connect or hang up VPN lines"), std::string::npos) << shown;
    EXPECT_NE(shown.find("policy does not allow it"), std::string::npos) << shown;
    // The refused write never reached the host: the helper's own dial-up has no line1.
    RasEntry e;
    EXPECT_EQ(
        helper.on_helper([&](HelperStandIns& h) { return h.dialup.GetEntryProps(u"line1", e); }),
        ras_error::CannotFindPhonebookEntry);

    // The question named the caller by its bus name, not the helper.
    const auto asked = authority.questions();
    ASSERT_FALSE(asked.empty());
    const char* own_name = nullptr;
    sd_bus_get_unique_name(connection.bus(), &own_name);
    EXPECT_EQ(asked.back(),
              std::string("system-bus-name ") + own_name + " " + helper_bus::kActionConnect);
}

// With only the connect action allowed, route, DNS and service calls each fail and leave their
// host records empty, while the dial-up ValidateName still answers 0.
TEST_F(HelperRefusalTest, EachFacilityAsksForItsOwnAction) {
    authority.allow({helper_bus::kActionConnect}, {::geteuid()});
    EXPECT_FALSE(routing.add_route(host_route(0x0900000au, 0xfe00a8c0u)));
    EXPECT_FALSE(dns.set_static_servers(u"eth0", u"10.1.1.1"));
    EXPECT_FALSE(services.start(u"xl2tpd"));
    helper.on_helper([](HelperStandIns& h) {
        EXPECT_TRUE(h.routing.rows.empty());
        EXPECT_TRUE(h.dns.writes.empty());
        EXPECT_TRUE(h.services.requests.empty());
    });
    EXPECT_EQ(dialup.ValidateName(u"line1"), 0);
}

// With no helper on the bus, ConnectEx fails with DeviceNotReady and the error text names
// qor-helperd.
TEST(HelperUnreachableTest, DialGivesDeviceNotReadyNamingTheHelper) {
    PrivateBus empty_bus;
    if (empty_bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot be started here";
    }
    linux_impl::RealtimeEventLoop loop;
    helper_bus::HelperConnection connection(loop, empty_bus.address());
    helper_bus::HelperDialup dialup(connection);
    RasHandle handle = 0;
    EXPECT_EQ(dialup.ConnectEx({u"line1", u"bob", u"pw"}, handle, [](const DialNotification&) {}),
              ras_error::DeviceNotReady);
    EXPECT_NE(to_utf8(dialup.error_text(ras_error::DeviceNotReady)).find("qor-helperd"),
              std::string::npos);
}

}  // namespace
}  // namespace qor::helper_test
