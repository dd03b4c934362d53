#pragma once
// Wipes the traces of the old address from the embedded browser when the line changes: the
// session cookies, the cookie files and the cache.

#include "platform/browser_data.h"

namespace qor {

class BrowserCleanup {
public:
    explicit BrowserCleanup(BrowserData& data) : data_(data) {}

    // Ends the browser session, then deletes the "*.txt" cookie files.
    void clearcookies();
    // Deletes the cache entry by entry; an entry that cannot go is skipped.
    void clearurlcache();
    text getcookiesfolder() { return data_.cookies_folder(); }
    bool deletefiles(const text& pattern) { return data_.delete_files(pattern); }

private:
    BrowserData& data_;
};

}  // namespace qor
