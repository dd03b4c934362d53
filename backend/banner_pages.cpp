// Small demo pages shown in the client's embedded browser views.
#include "backend/pages.h"

namespace qor::backend {

void banner_page(PageContext& ctx, std::string_view which, httplib::Response& res) {
    std::string body;
    if (which == "top") {
        body =
            "<html><body style=\"margin:0;background:#1d5fa8;color:#fff;font:14px sans-serif\">"
            "<p style=\"padding:8px\">欢迎使用 qor 加速器 · Welcome to qor</p></body></html>";
    } else if (which == "maintop") {
        body =
            // No colours of its own: the view draws it in the desktop's colours, light or dark.
            "<html><body style=\"margin:0;font:13px sans-serif\">"
            "<p style=\"padding:6px\">全国多条线路，稳定高速 · Stable lines across the country"
            "</p></body></html>";
    } else {
        body =
            "<html><body style=\"font:12px sans-serif\"><ul>"
            "<li>新增中转加速线路 / New relay lines added</li>"
            "<li>充值卡九折优惠 / 10% off prepaid cards</li></ul></body></html>";
    }
    reply(ctx, res, body);
}

}  // namespace qor::backend
