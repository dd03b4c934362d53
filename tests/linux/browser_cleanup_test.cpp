/*
 * Checks BrowserCleanup working over WebViewBrowserData on a temporary tree. Cookie clearing
 * removes only .txt files that sit directly in the cookies folder, and only after the browser
 * session ends. Pattern deletion refuses anything outside the configured folders. Cache clearing
 * lists and removes entries one at a time without following links. The fixture plants
 * outside/keep.txt as a file no cleanup may reach, and hooks on_end_session to record whether the
 * cookies were still there when the session ended.
 */
#include "hostnet/browser_cleanup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "file_tree.h"
#include "platform/linux/webview_browser_data.h"
#include "temp_folder.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

class BrowserCleanupTest : public ::testing::Test {
protected:
    BrowserCleanupTest() {
        outside_file = testing::write_file(root / "outside/keep.txt");
        data.on_end_session = [this] {
            session_ended_with_cookies = fs::exists(cookies / "a.txt");
        };
    }
    testing::TempFolder temp;
    fs::path root{temp.path()};
    fs::path cookies = root / "profile/cookies";
    fs::path cache = root / "profile/cache";
    fs::path outside_file;
    linux_impl::WebViewBrowserData data{{cookies.string(), cache.string()}};
    BrowserCleanup cleanup{data};
    bool session_ended_with_cookies = false;
};

TEST_F(BrowserCleanupTest, OnlyTextFilesDirectlyInTheCookiesFolderGo) {
    testing::write_file(root / "profile/cookies/a.txt");
    testing::write_file(root / "profile/cookies/b.dat");
    testing::write_file(root / "profile/cookies/c/d.txt");
    fs::create_symlink(outside_file, cookies / "e.txt");

    cleanup.clearcookies();
    EXPECT_TRUE(session_ended_with_cookies);  // the session ends before the files go
    EXPECT_FALSE(fs::exists(cookies / "a.txt"));
    EXPECT_TRUE(fs::exists(cookies / "b.dat"));
    EXPECT_TRUE(fs::exists(cookies / "c/d.txt"));
    EXPECT_TRUE(fs::exists(outside_file));
    EXPECT_EQ(cleanup.getcookiesfolder(), from_utf8(cookies.string()));
}

TEST_F(BrowserCleanupTest, DeletionStaysInsideTheConfiguredFolders) {
    testing::write_file(root / "profile/cookies/a.txt");
    for (std::string pattern :
         {(root / "outside").string() + "/*.txt", cookies.string() + "/../../outside/*.txt",
          cookies.string() + "/c/*.txt", cookies.string() + "/"}) {
        // An outside folder, a .. escape, a subfolder and a pattern with no file part are all
        // refused, and nothing is deleted.
        EXPECT_FALSE(cleanup.deletefiles(from_utf8(pattern))) << pattern;
    }
    EXPECT_TRUE(fs::exists(outside_file));
    EXPECT_TRUE(fs::exists(cookies / "a.txt"));
    EXPECT_TRUE(cleanup.deletefiles(from_utf8(cookies.string() + "/*.txt")));
    EXPECT_FALSE(cleanup.deletefiles(from_utf8(cookies.string() + "/*.txt")));  // nothing left
}

TEST_F(BrowserCleanupTest, CookiesFolderThatIsALinkIsNotEntered) {
    fs::create_directories(cookies.parent_path());
    // keep.txt would match the cookie pattern, so its survival shows the linked folder was never
    // entered.
    fs::create_directory_symlink(root / "outside", cookies);
    cleanup.clearcookies();
    EXPECT_TRUE(fs::exists(outside_file));
}

TEST_F(BrowserCleanupTest, CacheEntriesGoOneByOneWithoutFollowingLinks) {
    testing::write_file(root / "profile/cache/index");
    testing::write_file(root / "profile/cache/Cache/f_000001");
    fs::create_directory_symlink(root / "outside", cache / "linked");
    fs::create_symlink(outside_file, cache / "keep.txt");

    auto entries = data.cache_entries();
    std::sort(entries.begin(), entries.end());
    // Real subfolders are listed, but the linked folder and the linked file do not appear at all.
    EXPECT_EQ(entries, (std::vector<text>{u"Cache/f_000001", u"index"}));
    cleanup.clearurlcache();
    EXPECT_TRUE(data.cache_entries().empty());
    EXPECT_TRUE(fs::exists(outside_file));
    // Names that climb out with .., pass through a link, are absolute or are empty are each
    // refused.
    for (text escape : {u"../outside/keep.txt", u"linked/keep.txt", u"/etc/passwd", u""}) {
        EXPECT_FALSE(data.delete_cache_entry(escape)) << to_utf8(escape);
    }
    EXPECT_TRUE(fs::exists(outside_file));
}

TEST_F(BrowserCleanupTest, EmptyOrMissingCacheReturnsAtOnce) {
    cleanup.clearurlcache();  // no folder at all
    fs::create_directories(cache);
    EXPECT_TRUE(data.cache_entries().empty());
    cleanup.clearurlcache();
    // An empty cache folder stays in place.
    EXPECT_TRUE(fs::exists(cache));
}

}  // namespace
}  // namespace qor
