/*
 * Checks md5hex against known digests, then the login digest chain. login_digests derives the
 * user, password and pair digests and an eight-digit list token from the trimmed username and
 * password plus a set of DigestConstants. add_link_digests then adds two link digests to the same
 * SessionDigests, and check_code reads the whole set, so the three calls run in that order. Fixed
 * test constants stand in for the deployment's, so that the pinned values stay stable.
 */
#include <gtest/gtest.h>

#include "wire/digests.h"

namespace qor {
namespace {

TEST(Md5Hex, KnownVectors) {
    // RFC 1321, appendix A.5, plus a text whose UTF-8 form has two bytes.
    struct Case {
        const char16_t* in;
        const char16_t* digest;
    } cases[] = {
        {u"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {u"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {u"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
        {u"\u00e9", u"66ddcd97cfdeabb2f6fb8a999b4bc76f"},  // printf 'é' | md5sum
    };
    // md5hex takes UTF-16 text and hashes its UTF-8 form, as the two-byte case shows.
    for (const auto& c : cases) {
        EXPECT_EQ(md5hex(c.in), c.digest);
    }
}

// The five texts fill DigestConstants in the order of its members.
DigestConstants test_constants() {
    return {u"qorv", u"lineq", u"tunnelx", u"bridgez", u"618"};
}

// Pinned once and checked with md5sum, e.g. for user_digest:
//   m(){ printf '%s' "$1" | md5sum | cut -c1-32; }; m "$(m alice)qorv"
// and list_token as m "${h:10:22}" | cut -c1-8 with h=$(m "$(m alicesecret1)").
TEST(SessionDigests, ChainForAFixedUser) {
    // Every pinned value depends on the constants and on each earlier step; changing either
    // changes every expected digest from that point on.
    SessionDigests d = login_digests(u"alice", u"secret1", test_constants());
    EXPECT_EQ(d.user_digest, u"7c8cb9b8e74d25716bf60aa18f821dc8");
    EXPECT_EQ(d.pass_digest, u"cef2fdfe54b6b62d2cd82432508e51da");
    EXPECT_EQ(d.pair_digest, u"78a83d7322492a06971d6ba7d8d770b8");
    EXPECT_EQ(d.list_token, u"9834c86f");
    // The link digests are added to the same struct after login, and check_code uses the completed
    // set.
    add_link_digests(d, test_constants());
    EXPECT_EQ(d.link_digest1, u"102faa723416267f3f0e5440f594be27");
    EXPECT_EQ(d.link_digest2, u"94c5c7aac1460480d4ef0703c1ab2630");
    EXPECT_EQ(check_code(d, test_constants()), u"d3ad77daa835ce48024e301f3f5bff9c");
}

// Leading and trailing spaces and tabs are removed before hashing, so the padded input yields the
// same four values.
TEST(SessionDigests, SurroundingSpacesAreTrimmedFirst) {
    const SessionDigests plain = login_digests(u"alice", u"secret1", test_constants());
    const SessionDigests padded = login_digests(u" alice ", u"\tsecret1  ", test_constants());
    EXPECT_EQ(padded.user_digest, plain.user_digest);
    EXPECT_EQ(padded.pass_digest, plain.pass_digest);
    EXPECT_EQ(padded.pair_digest, plain.pair_digest);
    EXPECT_EQ(padded.list_token, plain.list_token);
}

// The token is eight lower-case hex digits. A change of one character in the user or the password
// gives a different token, and empty inputs still give eight digits.
TEST(SessionDigests, ListTokenIsEightDigitsAndFollowsUserAndPassword) {
    const text base = login_digests(u"alice", u"secret1", test_constants()).list_token;
    const text other_user = login_digests(u"alicf", u"secret1", test_constants()).list_token;
    const text other_pass = login_digests(u"alice", u"secret2", test_constants()).list_token;
    for (const text& token : {base, other_user, other_pass}) {
        EXPECT_EQ(token.size(), 8u);
        EXPECT_EQ(token.find_first_not_of(u"0123456789abcdef"), text::npos);
    }
    EXPECT_NE(base, other_user);
    EXPECT_NE(base, other_pass);
    EXPECT_EQ(login_digests(u"", u"", test_constants()).list_token.size(), 8u);
}

}  // namespace
}  // namespace qor
