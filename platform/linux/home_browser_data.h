#pragma once
// What the line change cleans on a Linux desktop: the client's own web view (its folders) and the
// Firefox and Chromium-family profiles under the user's home.

#include "platform/linux/browser_profiles.h"
#include "platform/linux/webview_browser_data.h"

namespace qor::linux_impl {

class HomeBrowserData : public WebViewBrowserData {
public:
    HomeBrowserData(BrowserFolders web_view, UserFolders user)
        : WebViewBrowserData(std::move(web_view)), profiles_(std::move(user)) {}

    std::vector<text> clear_browser_cookies() override { return named(profiles_.clear_cookies()); }
    std::vector<text> clear_browser_caches() override { return named(profiles_.clear_caches()); }

private:
    static std::vector<text> named(const std::vector<std::string>& profiles) {
        std::vector<text> out;
        for (const auto& p : profiles) {
            out.push_back(from_utf8(p));
        }
        return out;
    }
    BrowserProfiles profiles_;
};

}  // namespace qor::linux_impl
