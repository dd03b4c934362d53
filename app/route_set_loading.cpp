/*
 * Gathers the route sets after the login from the back end's reply and the user's file, merges
 * them and keeps the result in app.route_sets. The merge also collects a notice for each line it
 * skipped, and route_set_notice_text turns those notices into one message in the interface
 * language. load_route_sets offers the set names in the routing-mode selector and fills the global
 * route list before it shows that message.
 */
#include "app/route_set_loading.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/application.h"
#include "app/frmmain.h"
#include "app/frmmain_texts.h"
#include "hostnet/route_manager.h"
#include "hostnet/route_set_sources.h"
#include "hostnet/routing_mode_handlers.h"
#include "wire/request_helper.h"

namespace qor {

namespace {

constexpr char16_t kRouteSetPage[] = u"/sysadmin/useradmin/routesetqor66.php";
// The sets are a convenience: a back end that is slow to answer must not hold the start long.
constexpr int kRouteSetReadTimeoutMs = 4000;
// A notice lists this many lines and counts the rest.
constexpr std::size_t kNoticeLines = 10;

constexpr TextPair kNoticeHead{u"以下路由集的行无效，已跳过：",
                               u"These route-set lines are invalid and were skipped:"};
constexpr TextPair kNoticeMore{u"另有其他行：", u"More lines: "};
constexpr TextPair kLine{u"行", u"line"};

TextPair problem_text(RouteSetProblem problem) {
    switch (problem) {
        case RouteSetProblem::NotInASet:
            return {u"不在任何路由集内", u"outside any route set"};
        case RouteSetProblem::ReservedName:
            return {u"路由集名称为空或为保留名称", u"the set's name is empty or reserved"};
        case RouteSetProblem::NotAnAddress:
            return {u"地址或掩码不是标准的点分十进制",
                    u"address or mask is not a plain dotted address"};
        case RouteSetProblem::MaskNotPrefix:
            return {u"掩码不连续", u"the mask is not a prefix"};
        case RouteSetProblem::HostBitsSet:
            return {u"目标地址超出掩码范围", u"the destination has bits outside its mask"};
        case RouteSetProblem::MissingMask:
            return {u"缺少掩码", u"the mask is missing"};
        case RouteSetProblem::TooManyKeys:
            return {u"超过2000条路由，此行及其后各行被忽略",
                    u"more than 2000 routes: this and the later lines are ignored"};
    }
    // Reached only when problem holds a value outside the enumerators; the reason is then empty in
    // both languages.
    return {u"", u""};
}

}  // namespace

std::optional<text> read_route_set_file(const text& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    // Binary mode hands from_utf8 the file's bytes exactly as stored, line endings included. A
    // path that cannot be opened gives nullopt, as an empty path does.
    std::ifstream in(to_utf8(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return from_utf8(bytes);
}

text route_set_notice_text(const Application& app, const std::vector<RouteSetNotice>& notices) {
    if (notices.empty()) {
        return {};
    }
    text out = app.pick(kNoticeHead);
    // At most kNoticeLines entries are listed. With 13 notices, the first 10 get their own lines
    // and the tail reports 3 more.
    for (std::size_t i = 0; i < notices.size() && i < kNoticeLines; ++i) {
        const auto& n = notices[i];
        out += u"\n" + n.source + u" " + app.pick(kLine) + u" " +
               to_text(static_cast<long long>(n.line)) + u": " + n.content + u" (" +
               app.pick(problem_text(n.problem)) + u")";
    }
    if (notices.size() > kNoticeLines) {
        out += u"\n" + app.pick(kNoticeMore) +
               to_text(static_cast<long long>(notices.size() - kNoticeLines));
    }
    return out;
}

void load_route_sets(Application& app, Tfrmmain& w) {
    const auto& session = app.session;
    RouteSetSources sources;
    // The request waits at most kRouteSetReadTimeoutMs for its reply, and whatever comes back is
    // passed on for the merge to judge.
    sources.backend_reply =
        http_get(app.platform.http,
                 u"http://" + session.account_host + kRouteSetPage + u"?viewstr=" +
                     session.list_token + u"&&viewuser=" + session.user_name,
                 kRouteSetReadTimeoutMs);
    sources.user_file = read_route_set_file(app.route_sets_file);
    sources.user_file_name = app.route_sets_file;

    std::vector<RouteSetNotice> notices;
    // The merge fills notices as it goes, so notices is read only after this call.
    app.route_sets = merge_route_set_sources(sources, notices);
    // The selectors get the merged set names, along with the global mode's caption in the
    // interface language.
    offer_route_sets(RoutingModeChoices{w.routetype, w.sLabel5, w.com_game}, app.route_sets.names(),
                     app.pick(frmmain_texts::routetype));
    // The selector shows the global mode from the start, so the list holds its bypass route
    // from the start too: otherwise the back end's address would go through the tunnel until
    // the user happened to pick the mode again.
    w.routes().makeglobalroute(u"aa");

    // An empty text means no line was skipped, and then no message is shown.
    const text notice = route_set_notice_text(app, notices);
    if (!notice.empty()) {
        app.message(notice);
    }
}

}  // namespace qor
