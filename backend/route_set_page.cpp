// The route-set page: served after the login, to the same token as the line list.
#include "backend/account_replies.h"
#include "backend/pages.h"
#include "backend/route_sets.h"

namespace qor::backend {

void route_set_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const auto token = field(req, "viewstr");
    const auto user = field(req, "viewuser");
    auto db = ctx.pool.borrow();
    const auto account = token && user ? find_account(*db, *user) : std::nullopt;
    // Anyone else gets an empty reply: the client then offers only its own sets.
    if (!account || !same_secret(account->list_token, *token) ||
        standing(*account, ctx.now()) != AccountStanding::good) {
        reply(ctx, res, "");
        return;
    }
    reply(ctx, res, render_route_sets(*db));
}

}  // namespace qor::backend
