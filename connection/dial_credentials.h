#pragma once
// The credentials a line is dialled with: the account's own, the account name inside a realm,
// or what the account server hands out for the line in reply to a line-information request.

#include <optional>

#include "util/text.h"
#include "wire/deployment.h"
#include "wire/request_helper.h"

namespace qor {

struct CredentialChoice {
    text user;
    text password;
    bool own_credentials = true;
};

// The choice the line type alone decides ("1": the account; "3" to "7": the account inside the
// realm "rurevavid0" + type); nullopt when the server must be asked.
std::optional<CredentialChoice> credentials_by_type(const text& line_type, const text& user,
                                                    const text& password);

// Reads a non-empty line-information reply. nullopt when it carries no usable user name.
std::optional<CredentialChoice> read_line_info_reply(const text& reply, const text& user,
                                                     const text& password,
                                                     const Deployment& deployment);

struct LineInfoRequest {
    text account_host;
    text server_ip;
    text user;
    text password;
    text check_code;
};

// POSTs the request (read time-out 4000 ms); the reply body, or empty text on any failure.
text request_line_info(const HttpServices& http, const LineInfoRequest& request);

}  // namespace qor
