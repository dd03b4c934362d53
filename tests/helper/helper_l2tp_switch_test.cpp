// The machine-wide L2TP switch, which a user's client cannot write: the helper writes it where
// the host dials L2TP, and only for a caller polkit allows the L2TP preparation.

#include "helper_fixture.h"
#include "hostnet/l2tp_preparation.h"

namespace qor::helper_test {
namespace {

using HelperL2tpSwitchTest = HelperBusTest;

TEST_F(HelperL2tpSwitchTest, WrittenOnlyWhereTheHostDialsL2tpForAnAllowedCaller) {
    struct Case {
        const char* what;
        bool host_dials_l2tp;
        bool allowed;
        bool offered;
    };
    const Case cases[] = {
        {"host without xl2tpd or kernel PPP", false, true, false},
        {"caller refused", true, false, false},
        {"host that dials L2TP", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        helper.on_helper([&](HelperStandIns& h) { h.host_dials_l2tp = c.host_dials_l2tp; });
        if (c.allowed) {
            authority.allow({helper_bus::kActionL2tp}, {::geteuid()});
        } else {
            authority.allow({helper_bus::kActionConnect, helper_bus::kActionRoutesDns},
                            {::geteuid()});
        }
        EXPECT_EQ(services.offer_l2tp(), c.offered);
        const auto value = helper.on_helper([](HelperStandIns& h) {
            return h.machine_store.read(RootKey::LocalMachine, kRasManParametersKey,
                                        kProhibitIpSecValue);
        });
        if (c.offered) {
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(std::get<std::uint32_t>(*value), 1u);
        } else {
            EXPECT_FALSE(value.has_value());
        }
    }
}

}  // namespace
}  // namespace qor::helper_test
