/*
 * Builds the route table: each page name becomes a regular expression under the service path
 * ending in "\.php", with handlers that capture ctx by reference. Pages with language variants are
 * registered once per entry of kAllLanguages with that language's suffix, and the line list and
 * its refresh share one handler.
 */
#include "backend/page_routes.h"

#include "backend/pages.h"

namespace qor::backend {

namespace {

constexpr const char* kServicePath = "/sysadmin/useradmin/";

// page_pattern("usercheckqor66", "_en") gives "/sysadmin/useradmin/usercheckqor66_en\.php"; the
// backslash escapes the dot for the regex.
std::string page_pattern(std::string_view page, std::string_view suffix = "") {
    return std::string(kServicePath) + std::string(page) + std::string(suffix) + "\\.php";
}

}  // namespace

std::vector<PageRoute> page_routes(PageContext& ctx) {
    using httplib::Request;
    using httplib::Response;
    using M = PageRoute::Method;
    std::vector<PageRoute> routes;
    routes.push_back({M::get, page_pattern("netcheckqor66"),
                      [&ctx](const Request& q, Response& r) { discovery_page(ctx, q, r); }});
    // Three languages give three account-check, six line-list and three expiry-check routes; every
    // other page has a single variant.
    for (Language lang : kAllLanguages) {
        const auto suffix = page_suffix(lang);
        routes.push_back(
            {M::post, page_pattern("usercheckqor66", suffix),
             [&ctx, lang](const Request& q, Response& r) { account_check_page(ctx, lang, q, r); }});
        for (const char* list : {"vpnlistqor66", "flushvpnlistqor66"}) {
            routes.push_back(
                {M::get, page_pattern(list, suffix),
                 [&ctx, lang](const Request& q, Response& r) { line_list_page(ctx, lang, q, r); }});
        }
        routes.push_back(
            {M::post, page_pattern("datecheckqor66", suffix),
             [&ctx, lang](const Request& q, Response& r) { expiry_check_page(ctx, lang, q, r); }});
    }
    routes.push_back({M::get, page_pattern("routesetqor66"),
                      [&ctx](const Request& q, Response& r) { route_set_page(ctx, q, r); }});
    routes.push_back({M::post, page_pattern("ipcheckqor66"),
                      [&ctx](const Request& q, Response& r) { line_info_page(ctx, q, r); }});
    routes.push_back({M::post, page_pattern("statuscheckqor66"),
                      [&ctx](const Request& q, Response& r) { status_page(ctx, q, r); }});
    routes.push_back({M::post, page_pattern("user_self_new_saveqor66"),
                      [&ctx](const Request& q, Response& r) { register_page(ctx, q, r); }});
    routes.push_back({M::post, page_pattern("reckon_new_saveqor66"),
                      [&ctx](const Request& q, Response& r) { top_up_page(ctx, q, r); }});
    routes.push_back({M::post, page_pattern("mypass_saveqor66"),
                      [&ctx](const Request& q, Response& r) { password_page(ctx, q, r); }});
    // Banners sit under their own path ending in "\.htm" and ignore the request; banner points to
    // a string literal, so capturing the pointer by value stays valid after the loop.
    for (const char* banner : {"maintop", "news", "top"}) {
        routes.push_back(
            {M::get, std::string("/qorclient66/") + banner + "\\.htm",
             [&ctx, banner](const Request&, Response& r) { banner_page(ctx, banner, r); }});
    }
    return routes;
}

}  // namespace qor::backend
