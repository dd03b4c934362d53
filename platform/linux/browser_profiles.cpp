/*
 * Deletes the cookie stores and disk caches of browser profiles found under the user's folders,
 * skipping any profile whose browser looks active. For each entry of kBrowsers a ProfileWalk opens
 * the profiles root and the matching cache root once, lists the profile folders that hold a marker
 * file, and answers per profile whether its browser is running. for_each_idle_profile drives the
 * walk, collecting the labels of running profiles and handing every other profile to a step that
 * clears cookies or caches. Below the base folders, every path is opened one component at a time
 * with openat and O_NOFOLLOW, so open descriptors, not path strings, carry the walk.
 */
#include "platform/linux/browser_profiles.h"

#include "platform/linux/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace qor::linux_impl {

namespace {

// A base folder itself may be reached through a link (a home on another disk); nothing below
// it ever is.
OwnedFd open_base(const std::string& path) {
    // Only absolute paths are opened: an empty or relative value gives -1 instead of a folder
    // resolved against the working directory. O_NOFOLLOW is left out here, so the base itself may
    // be a link.
    return OwnedFd(path.empty() || path[0] != '/'
                       ? -1
                       : open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// O_NOFOLLOW makes openat fail when the name is a symbolic link. A negative `dir` gives -1 at
// once, so a failure anywhere in a chain of opens carries through to its end.
OwnedFd open_folder_at(int dir, const std::string& name) {
    return OwnedFd(
        dir < 0 ? -1 : openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// "a/b/c" below `dir`, one real folder at a time.
OwnedFd open_path_at(int dir, const std::string& relative) {
    // The walk works on a copy of `dir`, so replacing `current` never touches the caller's
    // descriptor. An empty `relative` returns that copy, and "." opens `dir` itself.
    OwnedFd current(dir < 0 ? -1 : dup(dir));
    std::size_t start = 0;
    // "BraveSoftware/Brave-Browser" opens "BraveSoftware" first, then "Brave-Browser" inside it;
    // once one step fails, `current` is no longer ok and the loop stops.
    while (current.ok() && start < relative.size()) {
        auto end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        current = open_folder_at(current.get(), relative.substr(start, end - start));
        start = end + 1;
    }
    return current;
}

// Another process holds a lock on the file (SQLite's, or a browser's profile lock). An
// open-file-description query sees the locks of every process, this one's included.
bool file_locked_at(int dir, const char* name) {
    // Links and folders that carry a cookie file's name count as unlocked.
    if (!is_regular_file_at(dir, name)) {
        return false;
    }
    OwnedFd file(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.ok()) {
        return false;
    }
    // The zeroed struct leaves l_pid at 0, which an OFD query requires. A write-lock probe over
    // the whole file (l_len 0 reaches the end) conflicts with any read or write lock; with no lock
    // the kernel sets l_type to F_UNLCK.
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = 0;
    query.l_len = 0;
    return fcntl(file.get(), F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

bool process_alive(long pid) {
    // Signal 0 only tests that the process exists. EPERM means it exists but may not be signalled,
    // so it still counts as alive. Requiring pid > 0 rejects the -1 of trailing_number and keeps
    // kill away from process groups.
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::optional<std::string> link_text_at(int dir, const char* name) {
    char buffer[512];
    // readlinkat does not add a terminating NUL, so the length it returns bounds the string. Zero
    // or an error (not a link, or no such name) gives nothing.
    ssize_t n = readlinkat(dir, name, buffer, sizeof buffer - 1);
    if (n <= 0) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(n));
}

// The number after the last `separator`, when the text ends in one.
long trailing_number(const std::string& text, char separator) {
    // "box-4321" with '-' gives 4321. "box-" and "box" give -1, and so does "box-12x", because
    // strtol stops at the 'x'.
    auto cut = text.rfind(separator);
    if (cut == std::string::npos || cut + 1 >= text.size()) {
        return -1;
    }
    char* end = nullptr;
    long value = std::strtol(text.c_str() + cut + 1, &end, 10);
    return *end == '\0' ? value : -1;
}

std::string host_name() {
    char buffer[256] = {};
    // The buffer starts zeroed and gethostname may write at most 255 bytes, so a truncated name
    // still ends in a NUL.
    return gethostname(buffer, sizeof buffer - 1) == 0 ? std::string(buffer) : std::string();
}

enum class Family { Firefox, Chromium };

struct Browser {
    const char* label;
    Family family;
    const char* profiles;  // below the home (Firefox) or the config folder (Chromium family)
    const char* cache;     // below the cache folder
};

// Each entry gets its own ProfileWalk. The profiles path is joined to the home for Firefox and to
// the config folder otherwise; the cache path is always joined to the cache folder.
constexpr Browser kBrowsers[] = {
    {"Firefox", Family::Firefox, ".mozilla/firefox", "mozilla/firefox"},
    {"Chromium", Family::Chromium, "chromium", "chromium"},
    {"Google Chrome", Family::Chromium, "google-chrome", "google-chrome"},
    {"Google Chrome Beta", Family::Chromium, "google-chrome-beta", "google-chrome-beta"},
    {"Google Chrome Dev", Family::Chromium, "google-chrome-unstable", "google-chrome-unstable"},
    {"Brave", Family::Chromium, "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser"},
    {"Microsoft Edge", Family::Chromium, "microsoft-edge", "microsoft-edge"},
    {"Vivaldi", Family::Chromium, "vivaldi", "vivaldi"},
    {"Opera", Family::Chromium, "opera", "opera"},
};

// The cookie store's files of a profile: the database and SQLite's companions.
const char* const kFirefoxCookieFiles[] = {"cookies.sqlite", "cookies.sqlite-wal",
                                           "cookies.sqlite-shm", "cookies.sqlite-journal"};
const char* const kChromiumCookieFiles[] = {"Cookies", "Cookies-journal"};
// Newer Chromium keeps the cookies in the profile's "Network" folder.
const char* const kChromiumCookieFolders[] = {".", "Network"};
const char* const kFirefoxCacheFolders[] = {"cache2"};
const char* const kChromiumCacheFolders[] = {"Cache", "Code Cache"};

// The open descriptor lets later checks and deletions act on the very folder that was listed, not
// on a path looked up again.
struct Profile {
    std::string name;  // the profile folder's name
    OwnedFd folder;
};

// The user data folder of a Chromium-family browser is in use while its SingletonLock link
// names a live process of this host ("host-pid").
bool chromium_running(int user_data) {
    // The link text "box-4321" counts only when it starts with this host's name plus '-' and
    // process 4321 is alive. A lock written by another machine that shares the home is ignored
    // even if a local process has that number.
    auto lock = link_text_at(user_data, "SingletonLock");
    if (!lock) {
        return false;
    }
    const long pid = trailing_number(*lock, '-');
    return lock->rfind(host_name() + "-", 0) == 0 && process_alive(pid);
}

// Firefox holds an fcntl lock on ".parentlock" while it runs, and its "lock" link names the
// process ("address:+pid").
bool firefox_running(int profile) {
    // An fcntl lock held on ".parentlock" decides first. Without one, the pid after the last '+'
    // in the "lock" link must belong to a live process.
    if (file_locked_at(profile, ".parentlock")) {
        return true;
    }
    auto lock = link_text_at(profile, "lock");
    return lock && process_alive(trailing_number(*lock, '+'));
}

// For the Chromium family, "." opens the profile folder itself, so the cookie files are probed
// both there and under "Network". Any single locked file is enough.
bool cookie_database_locked(const Browser& browser, int profile) {
    if (browser.family == Family::Firefox) {
        for (const char* file : kFirefoxCookieFiles) {
            if (file_locked_at(profile, file)) {
                return true;
            }
        }
        return false;
    }
    for (const char* folder : kChromiumCookieFolders) {
        OwnedFd dir = open_path_at(profile, folder);
        for (const char* file : kChromiumCookieFiles) {
            if (dir.ok() && file_locked_at(dir.get(), file)) {
                return true;
            }
        }
    }
    return false;
}

// Names that are missing or not regular files are skipped. unlinkat's result is not checked, so a
// file that cannot be removed simply stays.
void delete_files_at(int dir, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (is_regular_file_at(dir, names[i])) {
            unlinkat(dir, names[i], 0);
        }
    }
}

// Caps the recursion of delete_cache_files: folders deeper than 32 levels are left as they are.
constexpr int kMaxCacheDepth = 32;

// Every plain file below `dir`; folders stay (the browser expects them), links are neither
// followed nor removed.
void delete_cache_files(int dir, int depth) {
    for (const auto& name : names_in(dir)) {
        if (is_regular_file_at(dir, name.c_str())) {
            unlinkat(dir, name.c_str(), 0);
        } else if (depth < kMaxCacheDepth && is_real_folder_at(dir, name.c_str())) {
            OwnedFd sub = open_folder_at(dir, name);
            if (sub.ok()) {
                delete_cache_files(sub.get(), depth + 1);
            }
        }
    }
}

class ProfileWalk {
public:
    // SingletonLock sits in the user data folder shared by all profiles of a Chromium-family
    // browser, so it is read once here and marks every profile as running.
    ProfileWalk(const UserFolders& folders, const Browser& browser) : browser_(browser) {
        OwnedFd base = open_base(browser.family == Family::Firefox ? folders.home : folders.config);
        root_ = open_path_at(base.get(), browser.profiles);
        OwnedFd cache_base = open_base(folders.cache);
        cache_root_ = open_path_at(cache_base.get(), browser.cache);
        if (root_.ok() && browser.family == Family::Chromium) {
            all_running_ = chromium_running(root_.get());
        }
    }

    // A subfolder counts as a profile only when it holds the family's preferences file or a
    // cookies.sqlite. Other folders of the root, such as crash or extension data, are never
    // listed.
    std::vector<Profile> profiles() const {
        std::vector<Profile> out;
        if (!root_.ok()) {
            return out;
        }
        const char* marker = browser_.family == Family::Firefox ? "prefs.js" : "Preferences";
        for (const auto& name : names_in(root_.get())) {
            if (!is_real_folder_at(root_.get(), name.c_str())) {
                continue;  // a linked profile lies outside the browser's folder
            }
            OwnedFd folder = open_folder_at(root_.get(), name);
            if (folder.ok() && (is_regular_file_at(folder.get(), marker) ||
                                is_regular_file_at(folder.get(), "cookies.sqlite"))) {
                out.push_back({name, std::move(folder)});
            }
        }
        return out;
    }

    // Firefox also has per-profile locks to check; a Chromium-family profile is judged only by the
    // shared lock and its cookie database locks.
    bool running(const Profile& profile) const {
        if (all_running_ || cookie_database_locked(browser_, profile.folder.get())) {
            return true;
        }
        return browser_.family == Family::Firefox && firefox_running(profile.folder.get());
    }

    std::string label(const Profile& profile) const {
        return std::string(browser_.label) + " (" + profile.name + ")";
    }

    // Firefox loses its four cookie database files. A Chromium-family profile loses the database
    // and its journal both in the profile folder and under "Network".
    void clear_cookies(const Profile& profile) const {
        if (browser_.family == Family::Firefox) {
            delete_files_at(profile.folder.get(), kFirefoxCookieFiles,
                            std::size(kFirefoxCookieFiles));
            return;
        }
        for (const char* folder : kChromiumCookieFolders) {
            OwnedFd dir = open_path_at(profile.folder.get(), folder);
            if (dir.ok()) {
                delete_files_at(dir.get(), kChromiumCookieFiles, std::size(kChromiumCookieFiles));
            }
        }
    }

    void clear_cache(const Profile& profile) const {
        // Clears the family's cache folders found inside `profile_folder`; it is used on the
        // profile itself and on its counterpart under the cache root.
        const auto clear_in = [&](int profile_folder) {
            const bool firefox = browser_.family == Family::Firefox;
            const auto* begin =
                firefox ? std::begin(kFirefoxCacheFolders) : std::begin(kChromiumCacheFolders);
            const auto* end =
                firefox ? std::end(kFirefoxCacheFolders) : std::end(kChromiumCacheFolders);
            for (const auto* folder = begin; folder != end; ++folder) {
                OwnedFd cache = open_folder_at(profile_folder, *folder);
                if (cache.ok()) {
                    delete_cache_files(cache.get(), 0);
                }
            }
        };
        clear_in(profile.folder.get());
        // The disk cache lives in the cache folder under the profile's own name.
        OwnedFd cached = open_folder_at(cache_root_.get(), profile.name);
        if (cached.ok()) {
            clear_in(cached.get());
        }
    }

private:
    // Refers into kBrowsers, which has static storage, so the reference stays valid for the walk's
    // lifetime.
    const Browser& browser_;
    OwnedFd root_;
    OwnedFd cache_root_;
    bool all_running_ = false;
};

template <typename Step>
std::vector<std::string> for_each_idle_profile(const UserFolders& folders, Step step) {
    std::vector<std::string> running;
    for (const auto& browser : kBrowsers) {
        ProfileWalk walk(folders, browser);
        for (const auto& profile : walk.profiles()) {
            // Whether a browser is running is decided just before each profile's step, so one
            // started midway through the loop is seen for the profiles that come after.
            if (walk.running(profile)) {
                running.push_back(walk.label(profile));
            } else {
                step(walk, profile);
            }
        }
    }
    return running;
}

// An absolute value of `variable` is used as it is. Otherwise the result is home plus `fallback`,
// or empty when there is no home, which open_base then turns into no folder.
std::string folder_from_env(const char* variable, const std::string& home, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

UserFolders UserFolders::current_user() {
    const char* home_env = std::getenv("HOME");
    // HOME counts only when absolute; an unset or relative HOME leaves Firefox with no base
    // folder.
    std::string home = home_env != nullptr && home_env[0] == '/' ? home_env : "";
    return {home, folder_from_env("XDG_CONFIG_HOME", home, ".config"),
            folder_from_env("XDG_CACHE_HOME", home, ".cache")};
}

BrowserProfiles::BrowserProfiles(UserFolders folders) : folders_(std::move(folders)) {}

std::vector<std::string> BrowserProfiles::clear_cookies() {
    return for_each_idle_profile(folders_, [](const ProfileWalk& walk, const Profile& profile) {
        walk.clear_cookies(profile);
    });
}

std::vector<std::string> BrowserProfiles::clear_caches() {
    return for_each_idle_profile(folders_, [](const ProfileWalk& walk, const Profile& profile) {
        walk.clear_cache(profile);
    });
}

}  // namespace qor::linux_impl
