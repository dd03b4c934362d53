#pragma once
// The pages the client calls, one handler each. Pages with language variants take the language
// their name asks for.

#include <httplib.h>

#include "backend/language.h"
#include "backend/page_context.h"

namespace qor::backend {

// Discovery: "client-bypass|version-mode|account host|(download)|change-IP switch".
void discovery_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
// Account check: "error", "expire", "useup" or the account text.
void account_check_page(PageContext& ctx, Language lang, const httplib::Request& req,
                        httplib::Response& res);
// Line list and its refresh: the INI text, empty unless viewstr is the user's token.
void line_list_page(PageContext& ctx, Language lang, const httplib::Request& req,
                    httplib::Response& res);
// Route sets: the provider's sets as INI text, empty unless viewstr is the user's token.
void route_set_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
// Line information: own-credentials marker, handed-out credentials or a user-only name.
void line_info_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
// Status report: the over-limit marker or "ok".
void status_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
// Expiry check: "expire", "useup", "error" or label ":" remaining days.
void expiry_check_page(PageContext& ctx, Language lang, const httplib::Request& req,
                       httplib::Response& res);
// Account saves: registration, top-up, password change.
void register_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
void top_up_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
void password_page(PageContext& ctx, const httplib::Request& req, httplib::Response& res);
// Banner and news pages shown inside the client's windows.
void banner_page(PageContext& ctx, std::string_view which, httplib::Response& res);

}  // namespace qor::backend
