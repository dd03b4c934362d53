/*
 * Checks the tray menu that the fixture's constructor attaches to the main window before each
 * test. N7 exits the program; if a connection is up, it is ended first without asking. N9 brings a
 * minimized window back.
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include "connection_fixture.h"

namespace qor {
namespace {

class TrayMenuTest : public test::ConnectionTest {
protected:
    TrayMenuTest() { attach_tray_menu(*window); }
};

TEST_F(TrayMenuTest, ExitWhileConnectedDisconnectsWithoutAskingAndEndsTheProgram) {
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    // Only messages shown after this point are checked.
    const auto shown_before = toolkit.messages.size();

    window->N7.click();

    EXPECT_FALSE(app->connection.vpn_connected);
    EXPECT_TRUE(dialup.GetConnection().empty());
    EXPECT_TRUE(app->exited());
    EXPECT_EQ(app->exit_code(), 0);
    // The close question is for a connection that is still up; the exit has ended it already.
    for (auto i = shown_before; i < toolkit.messages.size(); ++i) {
        EXPECT_EQ(toolkit.messages[i].buttons, MessageButtons::Ok)
            << to_utf8(toolkit.messages[i].message);
    }
}

TEST_F(TrayMenuTest, ExitWithoutAConnectionClosesAtOnce) {
    window->N7.click();
    EXPECT_TRUE(app->exited());
    EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(TrayMenuTest, ShowMainWindowRestoresIt) {
    window->set_minimized(true);
    window->N9.click();
    // One click leads to exactly one restore call on the toolkit.
    EXPECT_EQ(toolkit.restore_count, 1);
    EXPECT_FALSE(window->minimized());
}

}  // namespace
}  // namespace qor
