/*
 * Decides the user name and password a line is dialled with, and whether they are the account's
 * own. The line type alone settles types 1 and 3 to 7. For other types the account server is
 * asked, and its reply is read as the own-credentials marker, as handed-out credentials, or as a
 * user name only.
 */
#include "connection/dial_credentials.h"

#include <exception>

#include "wire/transforms.h"

namespace qor {

std::optional<CredentialChoice> credentials_by_type(const text& line_type, const text& user,
                                                    const text& password) {
    if (line_type == u"1") {
        return CredentialChoice{user, password, true};
    }
    // Only a single character counts, so a type like "33" falls through to the server.
    if (line_type.size() == 1 && line_type[0] >= u'3' && line_type[0] <= u'7') {
        return CredentialChoice{u"rurevavid0" + line_type + u"\\" + user, password, true};
    }
    return std::nullopt;
}

std::optional<CredentialChoice> read_line_info_reply(const text& reply, const text& user,
                                                     const text& password,
                                                     const Deployment& deployment) {
    if (reply == deployment.own_credentials_marker) {
        return CredentialChoice{user, password, true};
    }
    CredentialChoice choice;
    const auto fields = split_fields<5>(reply, deployment.separator_credentials);
    // A non-empty second field means handed-out credentials. Otherwise the reply is split again by
    // the user-only separator, and the account's own password is kept.
    if (!fields[1].empty()) {
        choice.user = b64decode(b64decode(fields[0]));
        choice.password = unscramble5(fields[1], deployment.scramble);
        choice.own_credentials = false;
    } else {
        const auto user_only = split_fields<5>(reply, deployment.separator_user_only);
        choice.user = b64decode(b64decode(user_only[1]));
        choice.password = password;
        choice.own_credentials = true;
    }
    // Either branch can decode to an empty user name, and that is reported as no usable reply.
    if (choice.user.empty()) {
        return std::nullopt;
    }
    return choice;
}

text request_line_info(const HttpServices& http, const LineInfoRequest& request) {
    try {
        return http_post_form(
            http, u"http://" + request.account_host + u"/sysadmin/useradmin/ipcheckqor66.php",
            {{u"serverip", request.server_ip},
             {u"username", request.user},
             {u"Upassword", request.password},
             {u"checkcode", request.check_code}},
            4000);
    } catch (const std::exception&) {
        // A network failure reads as no reply; the caller tells the user.
        return {};
    }
}

}  // namespace qor
