// The account windows' saves: registration, top-up with a prepaid card, password change.
// Their reply words are the client's; "0" stands for any other failure (input the client's
// own checks would have refused).
#include "backend/accounts.h"
#include "backend/cards.h"
#include "backend/pages.h"
#include "backend/settings.h"
#include "util/text.h"

namespace qor::backend {

namespace {

// Minimums are counted by length_of, so a five-character password wrapped in spaces still counts
// as five and is refused.
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMinCardNumber = 18;
constexpr std::size_t kMinCardPassword = 12;
constexpr std::int64_t kSecondsPerDay = 86400;

// Lengths as the client counts them: UTF-16 units of the trimmed text.
std::size_t length_of(const std::string& utf8) {
    return trim(from_utf8(utf8)).size();
}

// A missing field becomes an empty string.
std::string trimmed(const std::optional<std::string>& value) {
    return value ? to_utf8(trim(from_utf8(*value))) : std::string();
}

}  // namespace

void register_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    auto db = ctx.pool.borrow();
    // Registration proceeds only when the setting reads "open"; otherwise the reply is "1" and
    // nothing is read from the request.
    if (setting(*db, kRegistration, "open") != "open") {
        reply(ctx, res, "1");
        return;
    }
    NewAccount a;
    a.user_name = trimmed(field(req, "UserID"));
    const auto pass = field(req, "Upassword");
    const auto confirm = field(req, "Upassword2");
    a.password = trimmed(pass);
    a.true_name = trimmed(field(req, "User_True"));
    a.mobile = trimmed(field(req, "User_Mobile"));
    a.email = trimmed(field(req, "Email_Address"));
    a.chat = trimmed(field(req, "User_QQ"));
    a.address = trimmed(field(req, "User_Address"));
    a.user_sid = trimmed(field(req, "usersid"));
    // At least one of mobile, email, chat or address must be given.
    const bool contact =
        !(a.mobile.empty() && a.email.empty() && a.chat.empty() && a.address.empty());
    // The two raw passwords are compared before trimming, so "abc123 " and "abc123" differ, while
    // the length test counts the trimmed one.
    if (!valid_user_name(a.user_name) || !pass || !confirm ||
        length_of(a.password) < kMinPassword || *pass != *confirm || !contact) {
        reply(ctx, res, "0");
        return;
    }
    const auto now = ctx.now();
    // A trial-days setting that is not a number falls back to 1; with 3 days the account expires
    // at now + 259200.
    const auto trial_days = to_int(from_utf8(setting(*db, kTrialDays, "1"))).value_or(1);
    a.free_test = true;
    a.max_online = 1;
    a.expires_at = now + trial_days * kSecondsPerDay;
    // A name already taken gives "2".
    reply(ctx, res, add_account(*db, a, now) == AddAccountResult::added ? "ok" : "2");
}

void top_up_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string user = trimmed(field(req, "UserID"));
    const std::string pass = trimmed(field(req, "Upassword"));
    const std::string card = trimmed(field(req, "mycardid"));
    const std::string card_pass = trimmed(field(req, "mycardpass"));
    // Name and card format checks run before any database connection is borrowed, answering "1"
    // and "2" just as the store's own results would.
    if (!valid_user_name(user) || pass.empty()) {
        reply(ctx, res, "1");
        return;
    }
    if (length_of(card) < kMinCardNumber || length_of(card_pass) < kMinCardPassword) {
        reply(ctx, res, "2");
        return;
    }
    auto db = ctx.pool.borrow();
    switch (top_up(*db, user, pass, card, card_pass, ctx.now())) {
        case TopUpResult::ok:
            reply(ctx, res, "ok");
            return;
        case TopUpResult::bad_account:
            reply(ctx, res, "1");
            return;
        case TopUpResult::bad_card:
            reply(ctx, res, "2");
            return;
        case TopUpResult::card_expired:
            reply(ctx, res, "3");
            return;
    }
}

void password_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string user = trimmed(field(req, "UserID"));
    const std::string old_pass = trimmed(field(req, "Upassword"));
    const auto new_pass = field(req, "Upassword1");
    const auto confirm = field(req, "Upassword2");
    auto db = ctx.pool.borrow();
    // An invalid name skips the lookup and is answered "1" like a wrong password, and this check
    // comes before any check of the new password.
    const auto account = valid_user_name(user) ? check_password(*db, user, old_pass) : std::nullopt;
    if (!account) {
        reply(ctx, res, "1");
        return;
    }
    if (!new_pass || !confirm || *new_pass != *confirm || length_of(*new_pass) < kMinPassword) {
        reply(ctx, res, "0");
        return;
    }
    // The trimmed new password is stored; an account that vanished meanwhile gives "0".
    reply(ctx, res, set_password(*db, account->id, user, trimmed(new_pass)) ? "ok" : "0");
}

}  // namespace qor::backend
