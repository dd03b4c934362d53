/*
 * Derives the session digests from the credentials and the deployment constants; every value is
 * the lower-case hex MD5 of UTF-8 text. add_link_digests reads user_digest and pass_digest, so it
 * needs login_digests first. check_code in turn reads both link digests, so it needs
 * add_link_digests first.
 */
#include "wire/digests.h"

#include "util/md5.h"

namespace qor {

text md5hex(text_view s) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    text out;
    out.reserve(32);
    // Each of the 16 digest bytes gives two digits, high nibble first, for 32 characters in all.
    for (std::uint8_t byte : md5(to_utf8(s))) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

SessionDigests login_digests(text_view user_name, text_view password, const DigestConstants& c) {
    const text user = trim(user_name);
    const text pass = trim(password);
    SessionDigests d;
    d.user_digest = md5hex(md5hex(user) + c.w4);
    d.pass_digest = md5hex(md5hex(pass) + c.w5);
    d.pair_digest = md5hex(user + pass);
    // Both positions are 1-based and inclusive: 11..32 keeps the last 22 hex digits, and 1..8
    // keeps the first 8 of the second digest.
    d.list_token = mid_range(md5hex(mid_range(md5hex(d.pair_digest), 11, 32)), 1, 8);
    return d;
}

void add_link_digests(SessionDigests& d, const DigestConstants& c) {
    d.link_digest1 = md5hex(d.user_digest + d.pass_digest + c.w7a);
    d.link_digest2 = md5hex(d.link_digest1 + c.w7b);
}

text check_code(const SessionDigests& d, const DigestConstants& c) {
    return md5hex(d.link_digest1 + c.d3 + d.link_digest2);
}

}  // namespace qor
