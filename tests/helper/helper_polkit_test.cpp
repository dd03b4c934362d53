// polkit is asked without user interaction, so that no question waits for a password while the
// helper's other callers wait behind it; a refusal that an administrator could lift says so,
// with code 5.

#include "helper_fixture.h"

namespace qor::helper_test {
namespace {

using HelperPolkitTest = HelperBusTest;

TEST_F(HelperPolkitTest, EveryQuestionIsAskedWithoutUserInteraction) {
    ASSERT_EQ(dialup.PutAllEntryProps(u"line1", pptp_entry()), 0);
    routing.add_route(host_route(0x0900000au, 0xfe00a8c0u));
    services.status(u"xl2tpd");
    const auto flags = authority.flags();
    ASSERT_EQ(flags.size(), 3u);
    for (const std::uint32_t f : flags) {
        EXPECT_EQ(f, 0u);
    }
}

TEST_F(HelperPolkitTest, RefusalAnAdministratorCouldLiftGivesCode5AndSaysWhy) {
    authority.allow({}, {});
    authority.refuse_with_challenge(true);
    EXPECT_EQ(dialup.PutAllEntryProps(u"line1", pptp_entry()), ras_error::AccessDenied);
    const std::string shown = to_utf8(dialup.error_text(ras_error::AccessDenied));
    EXPECT_NE(shown.find("may not connect or hang up VPN lines"), std::string::npos) << shown;
    EXPECT_NE(shown.find("administrator's password, which the helper does not ask for"),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace qor::helper_test
