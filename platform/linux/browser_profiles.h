#pragma once
// The cookies and caches of the web browsers the user has: the profiles of Firefox and of the
// Chromium family (Chromium, Chrome, Brave, Edge, Vivaldi, Opera) found in their usual folders
// under the user's home. Only the cookie databases and the cache folders' files of a profile are
// deleted; every file is reached through open folders without following a link, so nothing
// outside the profile folders is touched. A profile whose browser is running (its lock is held,
// or a cookie database is locked) is left alone and reported.

#include <string>
#include <vector>

namespace qor::linux_impl {

struct UserFolders {
    std::string home;    // Firefox's profiles live here, under .mozilla
    std::string config;  // $XDG_CONFIG_HOME, else ~/.config: the Chromium family's profiles
    std::string cache;   // $XDG_CACHE_HOME, else ~/.cache: both families' disk caches
    static UserFolders current_user();
};

class BrowserProfiles {
public:
    explicit BrowserProfiles(UserFolders folders);

    // Each returns the profiles left alone because their browser is running, named for the
    // user: "Firefox (abcd1234.default-release)", "Chromium (Default)".
    std::vector<std::string> clear_cookies();
    std::vector<std::string> clear_caches();

private:
    UserFolders folders_;
};

}  // namespace qor::linux_impl
