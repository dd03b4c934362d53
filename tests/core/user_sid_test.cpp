#include <gtest/gtest.h>

#include "wire/transforms.h"

namespace qor {
namespace {

TEST(UserSid, UnixUserForm) {
    EXPECT_EQ(user_sid_text_for_uid(1000), u"S-1-22-1-1000");
    EXPECT_EQ(user_sid_text_for_uid(0), u"S-1-22-1-0");
    EXPECT_EQ(user_sid_text_for_uid(4294967295u), u"S-1-22-1-4294967295");
}

TEST(UserSid, AuthorityWrittenInHexWhenItsHighBytesAreSet) {
    SidParts sid;
    sid.authority[0] = 0;
    sid.authority[1] = 1;
    sid.authority[5] = 0xab;
    sid.sub_authorities[0] = 21;
    sid.sub_count = 1;
    EXPECT_EQ(format_sid(sid), u"S-1-0x0001000000ab-21");

    SidParts windows_user;  // S-1-5-21-...: the low four bytes as a plain number
    windows_user.authority[5] = 5;
    windows_user.sub_authorities[0] = 21;
    windows_user.sub_authorities[1] = 3623811015u;
    windows_user.sub_count = 2;
    EXPECT_EQ(format_sid(windows_user), u"S-1-5-21-3623811015");

    SidParts wide;  // the low four bytes are unsigned, not sign-extended
    wide.authority[2] = 0xff;
    wide.sub_count = 0;
    EXPECT_EQ(format_sid(wide), u"S-1-4278190102");
}

}  // namespace
}  // namespace qor
