#pragma once
// The browsers' stored data: the embedded browser's session, cookie files and cache, and the
// cookies and caches of the user's other browsers. An implementation works only inside the
// folders it was configured with or the browsers' profile folders, and never follows a link.

#include <vector>

#include "util/text.h"

namespace qor {

class BrowserData {
public:
    virtual ~BrowserData() = default;
    // Drops the cookies that live only as long as the browser session.
    virtual void end_browser_session() = 0;
    // The cookies folder, without a trailing separator.
    virtual text cookies_folder() = 0;
    // Deletes the regular files matching `pattern`: a folder, a separator and a file name
    // pattern with "*" and "?". True when every match went.
    virtual bool delete_files(const text& pattern) = 0;
    // Cache entries, each named by its place inside the cache; empty for an empty cache.
    virtual std::vector<text> cache_entries() = 0;
    // False when the entry could not be deleted (gone, in use, not a plain file).
    virtual bool delete_cache_entry(const text& entry) = 0;

    // The web browsers the user has besides the embedded one: their cookies, and their caches.
    // A browser that is running keeps its files (deleting them under it would damage its open
    // databases); each returns the profiles left alone for that reason, named for the user.
    virtual std::vector<text> clear_browser_cookies() { return {}; }
    virtual std::vector<text> clear_browser_caches() { return {}; }
};

}  // namespace qor
