#include "hostnet/browser_cleanup.h"

#include <algorithm>

namespace qor {

void BrowserCleanup::clearcookies() {
    data_.end_browser_session();
    // A folder without cookie files is no failure: there was nothing to wipe.
    deletefiles(getcookiesfolder() + u"/*.txt");
    told_running_ = data_.clear_browser_cookies();
    tell_running(told_running_);
}

void BrowserCleanup::clearurlcache() {
    for (const auto& entry : data_.cache_entries()) {
        data_.delete_cache_entry(entry);
    }
    // The cookie step has just named the running browsers; tell only of any others.
    std::vector<text> untold;
    for (const auto& profile : data_.clear_browser_caches()) {
        if (std::find(told_running_.begin(), told_running_.end(), profile) == told_running_.end()) {
            untold.push_back(profile);
        }
    }
    told_running_.clear();
    tell_running(untold);
}

void BrowserCleanup::tell_running(const std::vector<text>& skipped) {
    if (!skipped.empty() && on_browsers_running) {
        on_browsers_running(skipped);
    }
}

}  // namespace qor
