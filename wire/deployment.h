#pragma once
// Deployment settings: back-end addresses, web pages, digest constants, scrambling parameters and
// reply markers. Shared with the back end, never shown to the user. Defaults are compiled in from
// deploy/qor-deployment.ini; a deployment file given at start overrides any of them.
//
// File format: INI text in UTF-8, "key=value" lines, '#' or ';' comment lines, sections ignored.

#include <optional>
#include <string>
#include <string_view>

#include "util/text.h"

namespace qor {

struct ScrambleParams {
    int b1 = 0, b2 = 0, b3 = 0;          // unscramble3 block lengths
    int r = 0;                           // plain Base64 rounds of unscramble5
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0;  // unscramble5 block lengths
    int h = 0;                           // prefix dropped by unscramble5
};

struct DigestConstants {
    text w4, w5, w7a, w7b, d3;
};

struct Deployment {
    // Back-end hosts as "host" or "host:port".
    text discovery_host;                 // primary discovery server
    text discovery_host_fallback;        // fallback discovery server
    text account_host_fallback;          // fallback account server (login)
    text account_windows_host_fallback;  // fallback account server of the account windows (:8000)
    text banner_host;                    // login banner server
    // Web pages of the menus.
    text page_card_shop, page_customer_service, page_self_service, page_help, page_download,
        page_homepage;
    // Web pages of the help menu.
    text page_tutorial, page_questions, page_notice, page_news;
    DigestConstants digests;
    ScrambleParams scramble;
    text over_limit_marker;       // status reply meaning "too many computers online"
    text own_credentials_marker;  // line-information reply meaning "dial with your own account"
    text separator_credentials;   // 32 hex digits: user name + separator + password
    text separator_user_only;     // 32 hex digits, differs from the above in the last digit only
};

// The compiled-in defaults.
const Deployment& default_deployment();

// Applies the "key=value" lines of `ini_utf8` on top of `base`. Unknown keys are ignored;
// malformed numbers leave the base value. Returns nullopt with `error` set on a hard failure
// (a separator or over-limit marker that is not 32 hex digits, a non-positive block length).
std::optional<Deployment> parse_deployment(std::string_view ini_utf8, const Deployment& base,
                                           std::string* error = nullptr);

// Reads a deployment file from disk on top of the defaults.
std::optional<Deployment> load_deployment_file(const std::string& path,
                                               std::string* error = nullptr);

// The deployment file named by --deployment FILE in argv, else by QOR_DEPLOYMENT, else the
// defaults. Exits nothing: returns nullopt with `error` when a named file fails to load.
std::optional<Deployment> deployment_from_args(int argc, char** argv, std::string* error = nullptr);

}  // namespace qor
