// The helper stops while a line is connected (crash or restart): the client's dial hears the
// connection end, and a new helper takes a new dial.

#include <optional>

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

TEST(HelperGoneTest, TheDialHearsTheDropAndANewHelperDialsAgain) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot be started here";
    }
    StandInAuthority authority(bus.address());
    std::optional<HelperUnderTest> helper(std::in_place, bus.address(), dial_at_once());
    ASSERT_TRUE(helper->serving());
    linux_impl::RealtimeEventLoop loop;
    helper_bus::HelperFacilities client(loop, bus.address());
    const auto pump_until = [&](const std::function<bool()>& done) {
        return loop.run_until(done, loop.tick_count() + 10000);
    };

    std::vector<DialNotification> heard;
    const auto dial = [&] {
        RasHandle handle = 0;
        EXPECT_EQ(client.dialup.PutAllEntryProps(u"line1", pptp_entry()), 0);
        EXPECT_EQ(client.dialup.ConnectEx({u"line1", u"bob", u"pw"}, handle,
                                          [&](const DialNotification& n) { heard.push_back(n); }),
                  0);
        return pump_until([&] { return !heard.empty() && heard.back().state == RASCS_Connected; });
    };
    ASSERT_TRUE(dial());

    helper.reset();
    ASSERT_TRUE(pump_until([&] { return heard.back().state == RASCS_Disconnected; }));

    helper.emplace(bus.address(), dial_at_once());
    ASSERT_TRUE(helper->serving());
    heard.clear();
    EXPECT_TRUE(dial());
}

}  // namespace
}  // namespace qor::helper_test
