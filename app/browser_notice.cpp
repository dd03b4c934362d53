/*
 * Joins the given profile names with commas and shows them after the interface-language notice, in
 * a warning tray balloon captioned with the application title; an empty list leaves just the
 * notice.
 */
#include "app/browser_notice.h"

#include "app/application.h"

namespace qor {

namespace {
constexpr TextPair kBrowsersRunning{
    u"以下浏览器正在运行，其缓存和cookies未清理（关闭浏览器后再换线路即可清理）：",
    u"These browsers are running, so their cache and cookies were left alone (close them before "
    u"the next line change to have them cleaned): "};
}

void tell_browsers_running(Application& app, const std::vector<text>& profiles) {
    text names;
    for (const auto& profile : profiles) {
        names += (names.empty() ? u"" : u", ") + profile;
    }
    app.platform.toolkit.tray_balloon(app.title, app.pick(kBrowsersRunning) + names,
                                      MessageIcon::Warning, 10000);
}

}  // namespace qor
