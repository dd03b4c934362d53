#pragma once
// The browsers' data kept in memory: cookie files by name, cache entries, a count of ended
// sessions and of the other browsers' cleanups, for tests of the cleanup steps around a line
// change.

#include <algorithm>
#include <set>
#include <vector>

#include "platform/browser_data.h"

namespace qor::sim {

class MemoryBrowserData : public BrowserData {
public:
    void end_browser_session() override { ++sessions_ended; }
    text cookies_folder() override { return u"/browser/cookies"; }
    // Only "<cookies folder>/*.txt" is understood; it removes the ".txt" cookie files.
    bool delete_files(const text& pattern) override {
        if (pattern != cookies_folder() + u"/*.txt") {
            return false;
        }
        std::erase_if(cookie_files, [](const text& name) { return ends_with(name, u".txt"); });
        return true;
    }
    std::vector<text> cache_entries() override { return {cache.begin(), cache.end()}; }
    bool delete_cache_entry(const text& entry) override { return cache.erase(entry) == 1; }
    // The other browsers: each clear is counted; the running profiles are reported as skipped.
    std::vector<text> clear_browser_cookies() override {
        ++browser_cookie_clears;
        return running_profiles;
    }
    std::vector<text> clear_browser_caches() override {
        ++browser_cache_clears;
        return running_profiles;
    }

    int sessions_ended = 0;
    std::set<text> cookie_files;
    std::set<text> cache;
    int browser_cookie_clears = 0;
    int browser_cache_clears = 0;
    std::vector<text> running_profiles;
};

}  // namespace qor::sim
