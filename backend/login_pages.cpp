// The pages of the login: account check and the line list with its refresh.
#include "backend/account_replies.h"
#include "backend/pages.h"

namespace qor::backend {

void account_check_page(PageContext& ctx, Language lang, const httplib::Request& req,
                        httplib::Response& res) {
    const auto user = field(req, "UserID");
    const auto pass = field(req, "Upassword");
    auto db = ctx.pool.borrow();
    const auto account = user && pass ? check_password(*db, *user, *pass) : std::nullopt;
    if (!account) {
        reply(ctx, res, "error");
        return;
    }
    const std::string refusal = refusal_word(standing(*account, ctx.now()));
    reply(ctx, res, refusal.empty() ? account_text(lang, *account) : refusal);
}

void line_list_page(PageContext& ctx, Language lang, const httplib::Request& req,
                    httplib::Response& res) {
    const auto token = field(req, "viewstr");
    const auto user = field(req, "viewuser");
    auto db = ctx.pool.borrow();
    const auto account = token && user ? find_account(*db, *user) : std::nullopt;
    // Anyone else gets an empty reply, which the client takes as a failed download.
    if (!account || !same_secret(account->list_token, *token) ||
        standing(*account, ctx.now()) != AccountStanding::good) {
        res.set_content("", "text/html; charset=GBK");
        return;
    }
    const auto body = ctx.line_lists.body(*db, lang);
    // The body is shared by every request of this catalogue version; hand it out without a copy.
    res.set_content_provider(
        body->size(), "text/html; charset=GBK",
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        });
}

void expiry_check_page(PageContext& ctx, Language lang, const httplib::Request& req,
                       httplib::Response& res) {
    const auto user = field(req, "UserID");
    const auto pass = field(req, "Upassword");
    auto db = ctx.pool.borrow();
    const auto account = user && pass ? check_password(*db, *user, *pass) : std::nullopt;
    if (!account) {
        reply(ctx, res, "error");
        return;
    }
    const auto now = ctx.now();
    const std::string refusal = refusal_word(standing(*account, now));
    reply(ctx, res, refusal.empty() ? remaining_days_reply(lang, *account, now) : refusal);
}

}  // namespace qor::backend
