// Status report: keeps the account's live sessions and says when there are too many.
#include "backend/live_sessions.h"
#include "backend/pages.h"
#include "util/text.h"

namespace qor::backend {

namespace {
// Turns an optional counter field into a count that is never negative: a missing field, text that
// to_int rejects, zero and negative numbers all give 0, so "-5" gives 0 while "1200" stays 1200.
std::int64_t counter(const std::optional<std::string>& value) {
    if (!value) {
        return 0;
    }
    const auto n = to_int(from_utf8(*value));
    return n && *n > 0 ? *n : 0;
}
}  // namespace

void status_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    StatusReport r;
    const auto unique_id = field(req, "uniqueid");
    const auto user = field(req, "username");
    // Both uniqueid and username are required; without either, the request is answered "error"
    // before any database connection is borrowed or anything is recorded.
    if (!unique_id || !user) {
        reply(ctx, res, "error");
        return;
    }
    r.unique_id = *unique_id;
    r.user_name = *user;
    r.server_ip = field(req, "serverip").value_or("");
    r.peer_ip = field(req, "userpeerip").value_or("");
    r.client_ip = field(req, "clientip").value_or("");
    r.xmit_bytes = counter(field(req, "xmitdata"));
    r.recv_bytes = counter(field(req, "recvdata"));
    r.online_ms = counter(field(req, "onlinetime"));
    auto db = ctx.pool.borrow();
    // The verdict picks the reply: over_limit answers with the deployment's over-limit marker
    // instead of "ok", unknown answers "error", and only ok falls through to the final "ok".
    switch (record_status(*db, r, ctx.now(), ctx.session_ttl)) {
        case StatusVerdict::over_limit:
            reply(ctx, res, to_utf8(ctx.deployment.over_limit_marker));
            return;
        case StatusVerdict::unknown:
            reply(ctx, res, "error");
            return;
        case StatusVerdict::ok:
            break;
    }
    reply(ctx, res, "ok");
}

}  // namespace qor::backend
