#pragma once
// The session record: filled by the login and read by every later request.

#include <cstdint>

#include "util/text.h"
#include "wire/line_list.h"

namespace qor {

struct Tsession {
    // Interface language: 2 English, 3 Traditional Chinese, anything else Simplified Chinese
    // (0 at start, 1 once Simplified is chosen explicitly).
    std::int32_t lang_code = 0;

    // Account, set when the account check accepts the credentials.
    text user_name;  // trimmed
    text user_pass;  // trimmed
    bool logged_in = false;

    // Credential digests.
    text user_digest, pass_digest, pair_digest, list_token;
    text link_digest1, link_digest2, check_code;

    // Discovery results.
    text client_ip;
    text bypass_ip;
    text latest_version;
    text update_mode;  // "3" forces the update
    text download_url;
    text update_choice;     // "2" once the user chose to update
    text ipchange_switch;   // "2" allows the change-IP settings
    text account_host;      // host[:port] of the account server every later request uses
    text account_host_alt;  // the other account server

    text login_reply;  // the whole accepted account-check reply (account and expiry text)
    std::int32_t version_notice_count = 0;

    // Save pages of the account windows.
    text url_register, url_recharge, url_password;

    // The line list of the latest successful download.
    LineList line_catalogue;
};

}  // namespace qor
