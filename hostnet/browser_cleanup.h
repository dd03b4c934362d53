#pragma once
// Wipes the traces of the old address from the browsers when the line changes: the embedded
// browser's session cookies, cookie files and cache, and the cookies and caches of the user's
// other browsers.

#include <functional>
#include <vector>

#include "platform/browser_data.h"

namespace qor {

class BrowserCleanup {
public:
    explicit BrowserCleanup(BrowserData& data) : data_(data) {}

    // Ends the browser session, then deletes the "*.txt" cookie files and the other browsers'
    // cookies.
    void clearcookies();
    // Deletes the cache entry by entry (an entry that cannot go is skipped), then the other
    // browsers' caches.
    void clearurlcache();
    // Told the profiles of running browsers that a step left alone; unset: nobody is told.
    std::function<void(const std::vector<text>& skipped_profiles)> on_browsers_running;
    text getcookiesfolder() { return data_.cookies_folder(); }
    bool deletefiles(const text& pattern) { return data_.delete_files(pattern); }

private:
    void tell_running(const std::vector<text>& skipped);
    BrowserData& data_;
    std::vector<text> told_running_;
};

}  // namespace qor
