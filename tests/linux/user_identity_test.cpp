#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/user_identity.h"

namespace qor::linux_impl {
namespace {

TEST(UserIdentity, CurrentUserIsTheUnixUserSid) {
    EXPECT_EQ(current_user_sid_text(), u"S-1-22-1-" + to_text(getuid()));
    // The same text reaches the core through the platform facility.
    const UnixUserIdentity identity;
    const UserIdentity& facility = identity;
    EXPECT_EQ(facility.user_sid_text(), u"S-1-22-1-" + to_text(getuid()));
}

}  // namespace
}  // namespace qor::linux_impl
