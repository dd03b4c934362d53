// The user's browsers on a temporary home: Firefox- and Chromium-shaped profiles with cookie
// databases, cache folders, files that must stay, planted links and a running browser.
#include "platform/linux/browser_profiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "file_tree.h"
#include "hostnet/browser_cleanup.h"
#include "platform/linux/home_browser_data.h"
#include "temp_folder.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Holds a write lock on a file the way a running browser's SQLite does, until it goes.
class HeldLock {
public:
    // Opens the file read-write and takes a write lock from offset 0 with length 0, which covers
    // the whole file. Unlike a classic record lock, a lock on the open file description also
    // conflicts with other opens inside this same process, so the code under test sees the file as
    // locked. held_ is false if either the open or the lock fails.
    explicit HeldLock(const fs::path& file) : fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    // Closing the descriptor releases the lock.
    ~HeldLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

std::string this_host() {
    char buffer[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    gethostname(buffer, sizeof buffer - 1);
    return buffer;
}

class BrowserProfilesTest : public ::testing::Test {
protected:
    // Builds two profile trees in the temporary home, along with files outside the profiles and
    // links into them that no cleanup may follow.
    BrowserProfilesTest() {
        // Firefox: one idle profile, its disk cache under the cache folder.
        write_file(ff / "profiles.ini");
        write_file(ff / "idle.default/prefs.js");
        // The cookie database and its -wal and -shm companions; all three must be removed.
        for (const char* f : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-shm"}) {
            write_file(ff / "idle.default" / f);
        }
        write_file(ff / "idle.default/places.sqlite");
        // Present but not locked, so this profile counts as idle.
        write_file(ff / "idle.default/.parentlock");
        write_file(cache / "mozilla/firefox/idle.default/cache2/entries/0A1B2C");
        write_file(cache / "mozilla/firefox/idle.default/cache2/index");
        write_file(cache / "mozilla/firefox/idle.default/startupCache/scriptCache.bin");

        // Chromium: the default profile, cookies in both places Chromium has kept them.
        write_file(chromium / "Local State");
        write_file(chromium / "Default/Preferences");
        write_file(chromium / "Default/Cookies");
        write_file(chromium / "Default/Cookies-journal");
        write_file(chromium / "Default/Network/Cookies");
        write_file(chromium / "Default/History");
        // A cache folder inside the profile itself, which is cleared just like the one under
        // .cache.
        write_file(chromium / "Default/Cache/stray");
        write_file(cache / "chromium/Default/Cache/Cache_Data/f_000001");
        write_file(cache / "chromium/Default/Code Cache/js/index");
        write_file(cache / "chromium/Default/GPUCache/data_0");

        // Files of others and the user's own, and links that lead to them.
        write_file(outside / "Cookies");
        write_file(outside / "cookies.sqlite");
        write_file(outside / "prefs.js");
        write_file(outside / "Preferences");
        write_file(outside / "Network/Cookies");
        write_file(outside / "cache-file");
        write_file(home / "notes.txt");
        fs::create_symlink(outside, config / "google-chrome");  // a whole linked browser folder
        fs::create_directories(config / "vivaldi");
        fs::create_symlink(outside, config / "vivaldi/Default");  // a linked profile
        // Links at every level: a whole browser folder, a profile, single files, and a folder
        // inside a cache.
        fs::create_symlink(outside, ff / "linked.default");
        write_file(chromium / "Profile 1/Preferences");
        fs::create_symlink(outside / "Network", chromium / "Profile 1/Network");
        fs::create_symlink(outside / "Cookies", chromium / "Profile 1/Cookies");
        fs::create_symlink(outside / "cache-file",
                           cache / "mozilla/firefox/idle.default/cache2/entries/link");
        fs::create_symlink(outside, cache / "chromium/Default/Cache/Cache_Data/dir-link");
    }

    // Files that must survive every test: the outside targets, the user's notes, and each
    // browser's top-level profiles.ini and Local State.
    std::vector<fs::path> all_files_outside_profiles() const {
        return {outside / "Cookies",     outside / "cookies.sqlite",  outside / "prefs.js",
                outside / "Preferences", outside / "Network/Cookies", outside / "cache-file",
                home / "notes.txt",      ff / "profiles.ini",         chromium / "Local State"};
    }

    testing::TempFolder temp;
    fs::path home = fs::path(temp.path()) / "home";
    fs::path config = home / ".config";
    fs::path cache = home / ".cache";
    fs::path ff = home / ".mozilla/firefox";
    fs::path chromium = config / "chromium";
    fs::path outside = fs::path(temp.path()) / "outside";
    // profiles is given the home, config and cache roots, the same three places the tree above is
    // built under.
    linux_impl::BrowserProfiles profiles{{home.string(), config.string(), cache.string()}};
};

TEST_F(BrowserProfilesTest, CookiesAndCachesGoAndEverythingElseStays) {
    // With no browser running, both calls return an empty list of busy profiles.
    EXPECT_TRUE(profiles.clear_cookies().empty());
    EXPECT_TRUE(profiles.clear_caches().empty());

    for (const fs::path& gone :
         {ff / "idle.default/cookies.sqlite", ff / "idle.default/cookies.sqlite-wal",
          ff / "idle.default/cookies.sqlite-shm",
          cache / "mozilla/firefox/idle.default/cache2/entries/0A1B2C",
          cache / "mozilla/firefox/idle.default/cache2/index", chromium / "Default/Cookies",
          chromium / "Default/Cookies-journal", chromium / "Default/Network/Cookies",
          chromium / "Default/Cache/stray", cache / "chromium/Default/Cache/Cache_Data/f_000001",
          cache / "chromium/Default/Code Cache/js/index"}) {
        // symlink_status counts a dangling link as present, so nothing may be left behind, not
        // even as a link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    }
    for (const fs::path& kept : {ff / "idle.default/prefs.js", ff / "idle.default/places.sqlite",
                                ff / "idle.default/.parentlock",
                                cache / "mozilla/firefox/idle.default/startupCache/scriptCache.bin",
                                chromium / "Default/Preferences", chromium / "Default/History",
                                cache / "chromium/Default/GPUCache/data_0",
                                // the cache folders themselves stay for the browser to fill again
                                cache / "mozilla/firefox/idle.default/cache2/entries",
                                cache / "chromium/Default/Cache/Cache_Data"}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    // Links are neither followed nor removed; what they lead to stays.
    for (const fs::path& link :
         {config / "google-chrome", config / "vivaldi/Default", ff / "linked.default",
          chromium / "Profile 1/Network", chromium / "Profile 1/Cookies",
          cache / "mozilla/firefox/idle.default/cache2/entries/link",
          cache / "chromium/Default/Cache/Cache_Data/dir-link"}) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    for (const auto& file : all_files_outside_profiles()) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
}

TEST_F(BrowserProfilesTest, ARunningBrowsersProfileIsLeftAloneAndNamed) {
    write_file(ff / "busy.default/prefs.js");
    write_file(ff / "busy.default/cookies.sqlite");
    write_file(cache / "mozilla/firefox/busy.default/cache2/entries/FFFF");
    // A lock held on the cookie database marks this profile as busy.
    HeldLock database(ff / "busy.default/cookies.sqlite");
    ASSERT_TRUE(database.held());

    write_file(ff / "parent.default/prefs.js");
    write_file(ff / "parent.default/cookies.sqlite");
    // write_file returns the path it wrote, so the lock is taken on the new .parentlock.
    HeldLock profile_lock(write_file(ff / "parent.default/.parentlock"));
    ASSERT_TRUE(profile_lock.held());

    // A Chromium-family browser marks its whole user data folder, with this host and its pid.
    const auto brave = config / "BraveSoftware/Brave-Browser";
    write_file(brave / "Default/Preferences");
    write_file(brave / "Default/Cookies");
    // The link names this host and the test's own live pid, so this browser folder counts as
    // running.
    fs::create_symlink(this_host() + "-" + std::to_string(getpid()), brave / "SingletonLock");

    const std::vector<std::string> running{"Firefox (busy.default)", "Firefox (parent.default)",
                                           "Brave (Default)"};
    // The busy list comes in no fixed order, so both sides are sorted before they are compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Both calls name the same three busy profiles and leave all of their files alone.
    EXPECT_EQ(sorted(profiles.clear_cookies()), sorted(running));
    EXPECT_EQ(sorted(profiles.clear_caches()), sorted(running));
    EXPECT_TRUE(fs::exists(ff / "busy.default/cookies.sqlite"));
    EXPECT_TRUE(fs::exists(cache / "mozilla/firefox/busy.default/cache2/entries/FFFF"));
    EXPECT_TRUE(fs::exists(ff / "parent.default/cookies.sqlite"));
    EXPECT_TRUE(fs::exists(brave / "Default/Cookies"));
    // The idle profiles are cleaned all the same.
    EXPECT_FALSE(fs::exists(ff / "idle.default/cookies.sqlite"));
    EXPECT_FALSE(fs::exists(chromium / "Default/Cookies"));
}

TEST_F(BrowserProfilesTest, AStaleLockOfAnEndedBrowserDoesNotKeepItsCookies) {
    // Left behind by a browser that crashed, or made on another host sharing the home.
    fs::create_symlink("otherhost-" + std::to_string(getpid()), chromium / "SingletonLock");
    fs::create_symlink("127.0.1.1:+999999999", ff / "idle.default/lock");
    EXPECT_TRUE(profiles.clear_cookies().empty());
    EXPECT_FALSE(fs::exists(chromium / "Default/Cookies"));
    EXPECT_FALSE(fs::exists(ff / "idle.default/cookies.sqlite"));
}

TEST_F(BrowserProfilesTest, TheLineChangesCleanupReachesTheBrowsersAndTellsOfRunningOnesOnce) {
    // Locking the idle profile's cookie database makes that profile busy for this test.
    HeldLock database(ff / "idle.default/cookies.sqlite");
    ASSERT_TRUE(database.held());
    const auto web_view = fs::path(temp.path()) / "webview";
    write_file(web_view / "cookies/a.txt");
    // HomeBrowserData joins the embedded view's own folders with the home profiles, so a single
    // BrowserCleanup clears both.
    linux_impl::HomeBrowserData data(
        {(web_view / "cookies").string(), (web_view / "cache").string()},
        {home.string(), config.string(), cache.string()});
    BrowserCleanup cleanup(data);
    std::vector<std::vector<text>> told;
    cleanup.on_browsers_running = [&](const std::vector<text>& p) { told.push_back(p); };
    cleanup.clearcookies();
    cleanup.clearurlcache();
    EXPECT_FALSE(fs::exists(web_view / "cookies/a.txt"));
    EXPECT_FALSE(fs::exists(chromium / "Default/Cookies"));
    EXPECT_FALSE(fs::exists(cache / "chromium/Default/Cache/Cache_Data/f_000001"));
    // The locked profile keeps both its cookies and its cache.
    EXPECT_TRUE(fs::exists(ff / "idle.default/cookies.sqlite"));
    EXPECT_TRUE(fs::exists(cache / "mozilla/firefox/idle.default/cache2/index"));
    // The running profile is reported only once, although both clearcookies and clearurlcache
    // found it.
    EXPECT_EQ(told, (std::vector<std::vector<text>>{{u"Firefox (idle.default)"}}));
}

}  // namespace
}  // namespace qor
