#include "hostnet/browser_cleanup.h"

namespace qor {

void BrowserCleanup::clearcookies() {
    data_.end_browser_session();
    // A folder without cookie files is no failure: there was nothing to wipe.
    deletefiles(getcookiesfolder() + u"/*.txt");
}

void BrowserCleanup::clearurlcache() {
    for (const auto& entry : data_.cache_entries()) {
        data_.delete_cache_entry(entry);
    }
}

}  // namespace qor
