#include "catalogue/line_refresh.h"

#include "app/application.h"
#include "catalogue/line_browser.h"
#include "catalogue/line_browser_texts.h"
#include "platform/event_loop.h"
#include "wire/page_language.h"

namespace qor {

void refresh_lines(Application& app, LineBrowser& browser) {
    auto& session = app.session;
    const text address = u"http://" + session.account_host + u"/sysadmin/useradmin/" +
                         page_for_language(u"flushvpnlistqor66", session.lang_code) + u"?viewstr=" +
                         session.list_token + u"&&viewuser=" + session.user_name;
    text reply = http_get(app.platform.http, address);
    app.platform.loop.process_pending();
    if (reply.empty()) {
        app.message(app.pick(line_browser_texts::kRefreshFailed));
        return;
    }
    session.line_catalogue = IniDocument(std::move(reply));
    browser.restore_or_first_area();
    browser.area_change();
}

}  // namespace qor
