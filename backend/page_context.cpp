/*
 * Helpers every page shares: bounded field lookup, GBK-encoded replies and constant-time secret
 * comparison.
 */
#include "backend/page_context.h"

#include <sodium.h>

#include "util/text.h"

namespace qor::backend {

std::optional<std::string> field(const httplib::Request& req, const std::string& name) {
    if (!req.has_param(name.c_str())) {
        return std::nullopt;
    }
    std::string value = req.get_param_value(name.c_str());
    // A value over kMaxFieldBytes is treated just like a missing field, so the calling page gives
    // its failure reply.
    if (value.size() > kMaxFieldBytes) {
        return std::nullopt;
    }
    return value;
}

void reply(const PageContext& ctx, httplib::Response& res, std::string_view utf8) {
    res.set_content(ctx.codec.encode(from_utf8(utf8)), "text/html; charset=GBK");
}

bool same_secret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qor::backend
