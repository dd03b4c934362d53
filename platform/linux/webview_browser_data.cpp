/*
 * Manages the web view's cookie and cache files under two configured folders. The constructor
 * strips trailing slashes so later comparisons and opens see a single form. delete_files accepts a
 * folder plus glob only when the folder is one of the two. cache_entries lists regular files under
 * the cache as paths relative to it, in the form delete_cache_entry takes back and walks one
 * folder at a time. end_browser_session only forwards to the callback the view layer sets.
 */
#include "platform/linux/webview_browser_data.h"

#include "platform/linux/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qor::linux_impl {

namespace {

// The size check keeps a lone "/" intact: "/a//" becomes "/a", and "/" stays "/".
std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The open fails when the name is a symbolic link (O_NOFOLLOW) or not a folder (O_DIRECTORY).
int open_directory_at(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Listing stops descending 32 levels below the cache root, and deeper files are not reported.
constexpr int kMaxCacheDepth = 32;

// Depth-first. `prefix` is the path relative to the cache root, so file "b" in folder "a" is
// reported as "a/b". A subfolder that cannot be opened is skipped silently.
void collect_cache_files(int dir, const std::string& prefix, int depth, std::vector<text>& out) {
    for (const auto& name : names_in(dir)) {
        if (is_regular_file_at(dir, name.c_str())) {
            out.push_back(from_utf8(prefix + name));
        } else if (depth < kMaxCacheDepth && is_real_folder_at(dir, name.c_str())) {
            OwnedFd sub(open_directory_at(dir, name.c_str()));
            if (sub.ok()) {
                collect_cache_files(sub.get(), prefix + name + "/", depth + 1, out);
            }
        }
    }
}

}  // namespace

BrowserFolders BrowserFolders::client_profile() {
    std::string data;
    // Only absolute values count; a relative or unset XDG_DATA_HOME falls back to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        data = std::string(home) + "/.local/share";
    } else {
        // With no usable variable, the profile is still an absolute path and never relative to the
        // working folder.
        data = "/nonexistent";
    }
    std::string profile = data + "/qorclient/webview";
    return {profile + "/cookies", profile + "/cache"};
}

WebViewBrowserData::WebViewBrowserData(BrowserFolders folders) : folders_(std::move(folders)) {
    folders_.cookies = without_trailing_separators(folders_.cookies);
    folders_.cache = without_trailing_separators(folders_.cache);
}

void WebViewBrowserData::end_browser_session() {
    if (on_end_session) {
        on_end_session();
    }
}

text WebViewBrowserData::cookies_folder() {
    return from_utf8(folders_.cookies);
}

bool WebViewBrowserData::delete_files(const text& pattern) {
    std::string full = to_utf8(pattern);
    auto cut = full.rfind('/');
    if (cut == std::string::npos) {
        return false;
    }
    std::string folder = without_trailing_separators(full.substr(0, cut));
    std::string name_pattern = full.substr(cut + 1);
    namespace fs = std::filesystem;
    auto same = [](const std::string& a, const std::string& b) {
        // The comparison is purely textual: "/x/./cache" equals "/x/cache", but links are not
        // resolved.
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    };
    // Only the configured folders themselves, never a folder above, below or beside them.
    if (name_pattern.empty() ||
        (!same(folder, folders_.cookies) && !same(folder, folders_.cache))) {
        return false;
    }
    OwnedFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.ok()) {
        return false;
    }
    bool matched = false;
    bool all_gone = true;
    for (const auto& name : names_in(dir.get())) {
        // Only regular files whose names match the glob are removed; folders and other kinds are
        // left alone.
        if (fnmatch(name_pattern.c_str(), name.c_str(), 0) != 0 ||
            !is_regular_file_at(dir.get(), name.c_str())) {
            continue;
        }
        matched = true;
        if (unlinkat(dir.get(), name.c_str(), 0) != 0) {
            all_gone = false;
        }
    }
    // False when nothing matched, or when any matched file could not be unlinked.
    return matched && all_gone;
}

std::vector<text> WebViewBrowserData::cache_entries() {
    std::vector<text> entries;
    OwnedFd root(open(folders_.cache.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.ok()) {
        collect_cache_files(root.get(), "", 0, entries);
    }
    return entries;
}

bool WebViewBrowserData::delete_cache_entry(const text& entry) {
    std::string path = to_utf8(entry);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop uses `<=`, so the part after the last slash is read too. As a result, a trailing,
    // leading or doubled slash yields an empty part and is refused. For example, "a/b" gives "a"
    // and "b", while "a/" is refused.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;  // an entry names a place inside the cache and nothing else
        }
        parts.push_back(part);
        start = end + 1;
    }
    OwnedFd dir(open(folders_.cache.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Each folder is opened relative to the previous descriptor. A failed open leaves `dir` not ok
    // and ends the loop.
    for (std::size_t i = 0; dir.ok() && i + 1 < parts.size(); ++i) {
        dir.reset(open_directory_at(dir.get(), parts[i].c_str()));
    }
    // The last part must be a regular file in the folder reached.
    if (!dir.ok() || !is_regular_file_at(dir.get(), parts.back().c_str())) {
        return false;
    }
    return unlinkat(dir.get(), parts.back().c_str(), 0) == 0;
}

}  // namespace qor::linux_impl
