/*
 * Checks the main window's life cycle: its controls and timers as constructed, the end of the
 * process when the login is abandoned, the first show that the mainshow timer runs once after the
 * login, the ordered close steps and the stored selection, the question before closing a live
 * connection, and Timer2's one-time announcement. Each test serves a back end, starts the
 * application through the fixture, and moves the virtual clock with loop.advance to fire timers.
 * Window actions that reach the system go through the main window's hooks, so each step can be
 * counted or put in order.
 */
#include <filesystem>
#include <fstream>

#include "catalogue/line_catalogue.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

using MainWindowTest = ModelTest;

// Built directly without start, so no login has run; every listed timer must start disabled with
// its interval in milliseconds.
TEST_F(MainWindowTest, DesignStateAndTimers) {
    make_app();
    Tfrmmain main(*app);
    EXPECT_FALSE(main.btn_disconn.enabled());
    EXPECT_TRUE(main.rb_pptp.checked());
    EXPECT_FALSE(main.btn_conn2.visible());
    const std::pair<Timer*, int> timers[] = {
        {&main.mainshow, 1000},        {&main.Timer2, 1000},          {&main.Timer1, 2000},
        {&main.vercheck, 15000},       {&main.statuscheck, 218000},   {&main.datecheck, 900000},
        {&main.dialupstatus, 1000},    {&main.dialupcheck, 14000},    {&main.rast12, 4000},
        {&main.autodialstatus, 20000}, {&main.autochangeline, 30000}, {&main.onechangetime, 15000}};
    for (const auto& [timer, interval] : timers) {
        EXPECT_FALSE(timer->enabled());
        EXPECT_EQ(timer->interval(), interval);
    }
}

// The exit button ends the login without success: start returns false, the exit code is 0, and the
// machine key, the tray and the main window stay untouched.
TEST_F(MainWindowTest, LoginClosedWithoutSuccessEndsTheProcessWithoutStoring) {
    EXPECT_FALSE(start([](Tfrmlogin& l) { l.btn_exit.click(); }));
    EXPECT_TRUE(app->exited());
    EXPECT_EQ(app->exit_code(), 0);
    EXPECT_FALSE(store.key_exists(RootKey::LocalMachine, u"SOFTWARE\\ruvadadureve"));
    EXPECT_FALSE(toolkit.tray_enabled);
    EXPECT_FALSE(app->frmmain()->visible());
}

TEST_F(MainWindowTest, FirstShowRunsOnceAndFillsTheTree) {
    ASSERT_TRUE(start_logged_in());
    auto& main = *app->frmmain();
    // The login leaves the first show pending as 2; the first 1000 ms mainshow tick runs it and
    // sets 1.
    EXPECT_EQ(app->mainshow_pending, u"2");
    loop.advance(1000);
    EXPECT_EQ(app->mainshow_pending, u"1");
    EXPECT_FALSE(main.mainshow.enabled());
    // Only the first area's three lines fill the tree; de1 and de2 from the Europe area are
    // absent.
    EXPECT_EQ(tree_names(), (std::vector<text>{u"hk1", u"hk2", u"sg1"}));
    EXPECT_EQ(line_address(main.vt1.record(main.vt1.nodes()[0]), deployment.scramble), u"10.0.0.1");
    EXPECT_EQ(main.IPAddrTxt.value(), u"hk1");
    EXPECT_EQ(main.linelabel.caption(), u"当前节点：hk1");
    // Both pages are built on the account host acct1 taken from the discovery reply.
    EXPECT_EQ(main.web1.url(), u"http://acct1/qorclient66/maintop.htm");
    EXPECT_EQ(main.web2.url(), u"http://acct1/qorclient66/news.htm");
    EXPECT_FALSE(app->session.link_digest1.empty());

    // A tick without a show event only stops the timer.
    main.vt1.clear();
    main.mainshow.set_enabled(true);
    loop.advance(1000);
    EXPECT_TRUE(main.vt1.empty());
    EXPECT_FALSE(main.mainshow.enabled());
}

TEST_F(MainWindowTest, CloseStepsRunInOrderAndStoreTheSelection) {
    const auto dir = std::filesystem::temp_directory_path() / "qor_main_close";
    std::filesystem::create_directories(dir);
    // A route.bat in the program directory must be gone after the close; dir / "" gives
    // program_dir a trailing separator.
    std::ofstream(dir / "route.bat") << "x";
    program_dir = from_utf8((dir / "").string());
    ASSERT_TRUE(start_logged_in());
    loop.advance(1000);
    auto& main = *app->frmmain();
    std::vector<std::string> steps;
    // Each hook records its close step so the order can be compared; the first one throws, to show
    // that the later steps still run.
    main.hooks.release_hotkey = [&] {
        steps.push_back("hotkey");
        throw std::runtime_error("already released");  // must not stop the close
    };
    main.hooks.remove_routes = [&] { steps.push_back("routes"); };
    main.hooks.hangup_entry = [&] { steps.push_back("hangup"); };
    main.hooks.free_dialup = [&] { steps.push_back("free"); };
    // routes_applied makes the close remove routes; batch_testing must be cleared by the close.
    app->connection.routes_applied = true;
    app->batch_testing = true;
    // An index of -1 is stored as the text -1, not skipped.
    main.AreaTxt2.set_item_index(-1);
    main.IPAddrTxt.set_item_index(2);
    main.close();
    EXPECT_EQ(steps, (std::vector<std::string>{"hotkey", "routes", "hangup", "free"}));
    EXPECT_EQ(machine_value(u"AREACombobox2"), u"-1");
    EXPECT_EQ(machine_value(u"IPCombobox2"), u"2");
    EXPECT_FALSE(app->batch_testing);
    EXPECT_FALSE(toolkit.tray_enabled);
    EXPECT_FALSE(std::filesystem::exists(dir / "route.bat"));
    EXPECT_TRUE(app->exited());
    std::filesystem::remove_all(dir);
}

TEST_F(MainWindowTest, CloseWhileConnectedAsksFirst) {
    // Each pass builds a fresh application by starting again. No keeps the window minimized with
    // no hangup; Yes hangs up once and exits.
    for (const auto answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        toolkit.messages.clear();
        ASSERT_TRUE(start_logged_in());
        auto& main = *app->frmmain();
        int hangups = 0;
        main.hooks.hangup_entry = [&] { ++hangups; };
        app->connection.vpn_connected = true;
        toolkit.set_next_answer(answer);
        main.close();
        ASSERT_EQ(messages(), std::vector<text>{u"VPN正在连接,关闭将断开VPN连接,您确定要关闭吗"});
        EXPECT_EQ(toolkit.messages[0].caption, u"栎桥IP代理 6.6");
        const bool keep = answer == MessageAnswer::No;
        EXPECT_EQ(app->exited(), !keep);
        EXPECT_EQ(main.minimized(), keep);
        EXPECT_EQ(hangups, keep ? 0 : 1);
    }
}

TEST_F(MainWindowTest, Timer2AnnouncesTheConnectionOnce) {
    ASSERT_TRUE(start_logged_in());
    auto& main = *app->frmmain();
    // The announcement waits for the success caption; for 3000 ms without it, Timer2 keeps running
    // and shows nothing.
    app->settings.tray_min_on = u"2";
    main.Timer2.set_enabled(true);
    main.Timer1.set_enabled(true);
    loop.advance(3000);
    EXPECT_TRUE(toolkit.balloons.empty());
    EXPECT_TRUE(main.Timer2.enabled());
    main.statuslabel.set_caption(u"连接成功");
    app->batch_testing = true;
    loop.advance(5000);
    ASSERT_EQ(toolkit.balloons.size(), 1u);
    // The balloon joins the login name with the account check's reply text that
    // serve_happy_back_end serves.
    EXPECT_EQ(toolkit.balloons[0].second, u"用户名:alice\n剩余30天");
    EXPECT_EQ(toolkit.minimize_count, 1);
    EXPECT_FALSE(main.Timer2.enabled());
    EXPECT_FALSE(main.Timer1.enabled());
    EXPECT_FALSE(app->batch_testing);
}

}  // namespace
}  // namespace qor::test
