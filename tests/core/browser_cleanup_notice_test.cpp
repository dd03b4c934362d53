// The line change's browser cleanup in the main window: the user's other browsers are cleaned
// with the embedded one, and a running browser left alone is told once per change.
#include "hostnet/browser_cleanup.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

class BrowserCleanupNoticeTest : public ModelTest {};

TEST_F(BrowserCleanupNoticeTest, RunningBrowsersAreToldOnceInABalloon) {
    ASSERT_TRUE(start_logged_in());
    auto& main = *app->frmmain();
    browser_data.running_profiles = {u"Firefox (abc.default)", u"Chromium (Default)"};
    main.browser_cleanup().clearcookies();
    main.browser_cleanup().clearurlcache();
    EXPECT_EQ(browser_data.browser_cookie_clears, 1);
    EXPECT_EQ(browser_data.browser_cache_clears, 1);
    ASSERT_EQ(toolkit.balloons.size(), 1u);
    EXPECT_EQ(toolkit.balloons[0].first, app->title);
    const text& message = toolkit.balloons[0].second;
    EXPECT_NE(message.find(u"Firefox (abc.default), Chromium (Default)"), text::npos)
        << to_utf8(message);
}

TEST_F(BrowserCleanupNoticeTest, NothingIsToldWhenEveryBrowserWasCleaned) {
    ASSERT_TRUE(start_logged_in());
    auto& main = *app->frmmain();
    main.browser_cleanup().clearcookies();
    main.browser_cleanup().clearurlcache();
    EXPECT_EQ(browser_data.browser_cookie_clears, 1);
    EXPECT_TRUE(toolkit.balloons.empty());
}

}  // namespace
}  // namespace qor::test
