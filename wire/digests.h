#pragma once
// The credential digests the client sends to prove it is a logged-in copy of itself.

#include "util/text.h"
#include "wire/deployment.h"

namespace qor {

// MD5 of the UTF-8 bytes, 32 lower-case hex digits. Implemented in the core (RFC 1321) so that
// the core links no crypto library; platform/linux cross-checks it against OpenSSL in tests.
text md5hex(text_view s);

struct SessionDigests {
    text user_digest;   // md5hex(md5hex(U) + W4)
    text pass_digest;   // md5hex(md5hex(P) + W5)
    text pair_digest;   // md5hex(U + P)
    text list_token;    // chars 1..8 of md5hex(chars 11..32 of md5hex(pair_digest))
    text link_digest1;  // md5hex(user_digest + pass_digest + W7a)
    text link_digest2;  // md5hex(link_digest1 + W7b)
};

// Login digests from the user name and password (trimmed here).
SessionDigests login_digests(text_view user_name, text_view password, const DigestConstants& c);
// Adds link_digest1 and link_digest2 (first show of the main window).
void add_link_digests(SessionDigests& d, const DigestConstants& c);
// md5hex(link_digest1 + D3 + link_digest2)
text check_code(const SessionDigests& d, const DigestConstants& c);

}  // namespace qor
