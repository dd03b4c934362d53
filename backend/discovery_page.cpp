#include "backend/pages.h"
#include "backend/settings.h"
#include "util/text.h"

namespace qor::backend {

namespace {

// A Host header is echoed to the client as its account server only when it looks like one.
bool plausible_host(std::string_view host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string host_only(const std::string& host_port) {
    const auto colon = host_port.rfind(':');
    return colon == std::string::npos ? host_port : host_port.substr(0, colon);
}

// The client splits every field with empty pieces dropped; a field must never be empty.
std::string or_dash(std::string value) {
    return value.empty() ? "-" : value;
}

}  // namespace

void discovery_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res) {
    auto db = ctx.pool.borrow();
    std::string account_host = setting(*db, kAccountHost);
    if (account_host.empty()) {
        const std::string host = req.get_header_value("Host");
        account_host = plausible_host(host) ? host : ctx.own_address;
    }
    const std::string bypass = setting(*db, kBypass, host_only(account_host));
    const std::string download = setting(*db, kDownloadUrl, to_utf8(ctx.deployment.page_download));
    std::string body = or_dash(req.remote_addr) + "-" + or_dash(bypass) + "|" +
                       or_dash(setting(*db, kLatestVersion, "6.6")) + "-" +
                       or_dash(setting(*db, kUpdateMode, "1")) + "|" + account_host + "|(" +
                       or_dash(download) + ")|" + or_dash(setting(*db, kChangeIp, "1"));
    reply(ctx, res, body);
}

}  // namespace qor::backend
