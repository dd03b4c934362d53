// Line information: tells a connecting client which credentials to dial the line with.
#include <sodium.h>

#include "backend/accounts.h"
#include "backend/catalogue.h"
#include "backend/pages.h"
#include "util/text.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor::backend {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Filler the client throws away; random so that equal passwords do not give equal replies.
text random_filler(int length) {
    text out;
    for (int i = 0; i < length; ++i) {
        out += static_cast<char16_t>(kBase64Alphabet[randombytes_uniform(64)]);
    }
    return out;
}

// The client decodes the user name with two Base64 rounds, byte by byte.
text scramble_user_name(const std::string& utf8) {
    return b64encode(b64encode(from_latin1(utf8)));
}

std::string expected_check_code(const Deployment& d, const std::string& user,
                                const std::string& pass) {
    auto digests = login_digests(from_utf8(user), from_utf8(pass), d.digests);
    add_link_digests(digests, d.digests);
    return to_utf8(check_code(digests, d.digests));
}

std::string replace_user(std::string pattern, const std::string& user) {
    const std::string slot = "{user}";
    for (auto at = pattern.find(slot); at != std::string::npos;
         at = pattern.find(slot, at + user.size())) {
        pattern.replace(at, slot.size(), user);
    }
    return pattern;
}

}  // namespace

void line_info_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const auto server = field(req, "serverip");
    const auto user = field(req, "username");
    const auto pass = field(req, "Upassword");
    const auto code = field(req, "checkcode");
    if (!server || !user || !pass || !code) {
        reply(ctx, res, "error");
        return;
    }
    auto db = ctx.pool.borrow();
    const auto account = check_password(*db, *user, *pass);
    // A reply without marker or separator makes the client give up on the line.
    if (!account || !same_secret(*code, expected_check_code(ctx.deployment, *user, *pass))) {
        reply(ctx, res, "error");
        return;
    }
    if (standing(*account, ctx.now()) != AccountStanding::good) {
        reply(ctx, res, "expire");
        return;
    }
    const auto line = find_line_by_server(*db, *server);
    if (!line) {
        reply(ctx, res, "error");
        return;
    }
    const Deployment& d = ctx.deployment;
    switch (line->info_mode) {
        case InfoMode::own:
            reply(ctx, res, to_utf8(d.own_credentials_marker));
            return;
        case InfoMode::handout: {
            const text password =
                scramble5(from_latin1(line->dial_pass), d.scramble, random_filler(d.scramble.h));
            reply(
                ctx, res,
                to_utf8(scramble_user_name(line->dial_user) + d.separator_credentials + password));
            return;
        }
        case InfoMode::user_only:
            reply(ctx, res,
                  to_utf8(random_filler(8) + d.separator_user_only +
                          scramble_user_name(replace_user(line->dial_user, *user))));
            return;
    }
}

}  // namespace qor::backend
