#pragma once
// The embedded browser's stored data: its session, its cookie files and its cache. The
// implementation works only inside the folders it was configured with and never follows a link.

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
};

}  // namespace qor
