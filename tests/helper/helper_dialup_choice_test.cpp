// The programs' choice "helper" gives a dial-up service that reaches qor-helperd on the system
// bus (here the private bus, named as the system bus the way the service's environment would).

#include <cstdlib>

#include "helper_fixture.h"
#include "programs/common/make_dialup.h"
#include "sim/memory_routing_table.h"

namespace qor::helper_test {
namespace {

using HelperDialupChoiceTest = HelperBusTest;

TEST_F(HelperDialupChoiceTest, HelperKindWritesTheEntryThroughTheHelper) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    sim::MemoryRoutingTable unused_routes;
    const auto chosen = linux_impl::make_dialup("helper", {}, client_loop, unused_routes);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_EQ(chosen->PutAllEntryProps(u"chosen", pptp_entry()), 0);
    RasEntry stored;
    EXPECT_EQ(helper.on_helper(
                  [&](HelperStandIns& h) { return h.dialup.GetEntryProps(u"chosen", stored); }),
              0);
    EXPECT_EQ(stored.LocalPhoneNumber, u"10.0.0.1");
}

}  // namespace
}  // namespace qor::helper_test
