// The refresh of the line list (menu "刷新线路").

#include "catalogue/line_browser.h"
#include "catalogue/line_browser_texts.h"
#include "wire/line_list_fetch.h"
#include "wire/page_language.h"

namespace qor {

void LineBrowser::refresh_lines() {
    auto& session = p_.session;
    // The page name is chosen by language, and the token and user name are appended as they are.
    const text address = u"http://" + session.account_host + u"/sysadmin/useradmin/" +
                         page_for_language(u"flushvpnlistqor66", session.lang_code) + u"?viewstr=" +
                         session.list_token + u"&&viewuser=" + session.user_name;
    auto list = fetch_line_list(p_.http, address);
    // Queued window events are processed after the download and before its result is used.
    p_.loop.process_pending();
    if (!list) {
        p_.messenger.message(p_.messenger.pick(line_browser_texts::kRefreshFailed));
        return;
    }
    // Nodes in the tree still refer to the old catalogue's store until list_area clears them, and
    // add_line refuses lines from a second store while the tree is not cleared.
    session.line_catalogue = std::move(*list);
    // After the lists are refilled, area_change lists the selected area in the tree and fills the
    // line box; it runs even when the restore succeeded.
    restore_or_first_area();
    area_change();
}

}  // namespace qor
