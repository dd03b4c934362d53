#pragma once
// The embedded web view's stored data in the folders it is configured with. Nothing outside
// those folders is ever touched and no link is followed: every file is reached through an open
// directory with O_NOFOLLOW and removed with unlinkat.

#include <functional>
#include <string>

#include "platform/browser_data.h"

namespace qor::linux_impl {

struct BrowserFolders {
    std::string cookies;
    std::string cache;
    // The client's own web-view profile under the user's data folder
    // ($XDG_DATA_HOME, else ~/.local/share).
    static BrowserFolders client_profile();
};

class WebViewBrowserData : public BrowserData {
public:
    explicit WebViewBrowserData(BrowserFolders folders);

    // The web view drops its session cookies here (set by the view layer).
    std::function<void()> on_end_session;

    void end_browser_session() override;
    text cookies_folder() override;
    bool delete_files(const text& pattern) override;
    std::vector<text> cache_entries() override;
    bool delete_cache_entry(const text& entry) override;

private:
    BrowserFolders folders_;
};

}  // namespace qor::linux_impl
