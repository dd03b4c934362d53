/*
 * Builds and runs the main window. The constructor sets design captions, hides unused controls and
 * menu entries, and creates the timers with periods in milliseconds. FormCreate runs the login
 * window modally and closes everything if no login succeeded. FormShow arms mainshow, whose first
 * tick does the one-time setup, guarded by app.mainshow_pending going from "2" to "1". Timer2
 * waits for the connected status to minimize and show a tray balloon. Closing saves the area and
 * line choice, runs the teardown hooks in a fixed order and ends the process. The list handlers
 * forward to subsystems.browser.
 */
#include "app/frmmain.h"

#include <filesystem>

#include "app/application.h"
#include "app/form1.h"
#include "app/frmlogin.h"
#include "app/frmmain_texts.h"
#include "catalogue/batch_speed_test.h"
#include "catalogue/line_browser.h"
#include "catalogue/line_delays.h"
#include "connection/connection_controller.h"
#include "connection/session_upkeep.h"
#include "hostnet/browser_cleanup.h"
#include "hostnet/dns_config.h"
#include "hostnet/route_manager.h"
#include "hostnet/routing_mode_handlers.h"
#include "hostnet/tunnel_safeguards.h"
#include "platform/settings_store.h"
#include "platform/toolkit.h"
#include "util/run_ignoring_errors.h"
#include "wire/digests.h"

namespace qor {

namespace texts = frmmain_texts;

namespace {

// Removes a file in the program folder. The error code overload keeps a missing file from
// throwing.
void delete_program_file(const text& program_dir, const char16_t* name) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(to_utf8(program_dir + name)), ignored);
}

}  // namespace

// Periods are in milliseconds, for example 218000 is 218 s and 900000 is 15 minutes. Only mainshow
// and Timer2 get their callbacks here.
Tfrmmain::Tfrmmain(Application& application)
    : app(application),
      mainshow(app.platform.loop, 1000, [this] { mainshowTimer(); }),
      Timer2(app.platform.loop, 1000, [this] { Timer2Timer(); }),
      Timer1(app.platform.loop, 2000),
      vercheck(app.platform.loop, 15000),
      statuscheck(app.platform.loop, 218000),
      datecheck(app.platform.loop, 900000),
      dialupstatus(app.platform.loop, 1000),
      dialupcheck(app.platform.loop, 14000),
      rast12(app.platform.loop, 4000),
      autodialstatus(app.platform.loop, 20000),
      autochangeline(app.platform.loop, 30000),
      onechangetime(app.platform.loop, 15000) {
    // Design state of the window.
    GroupBox2.set_caption(u"");
    sLabel2.set_caption(u"地区：");
    sLabel3.set_caption(u"线路：");
    sLabel4.set_caption(u"协议：");
    sLabel5.set_caption(u"模式:");
    sLabel5.set_visible(false);
    rb_pptp.set_caption(u"PPTP");
    rb_lp2p.set_caption(u"L2TP");
    // Makes PPTP and L2TP mutually exclusive, with PPTP checked by default.
    make_radio_group({&rb_pptp, &rb_lp2p});
    rb_pptp.set_checked(true);
    sCheckBox1.set_caption(u"增强加密");
    btn_speed.set_caption(u"批量测速");
    cesu.set_caption(u"单个测速");
    linenamesearch.set_caption(u"搜索");
    btn_conn.set_caption(u"启动连接");
    btn_disconn.set_caption(u"断开连接");
    btn_disconn.set_enabled(false);
    statuslabel.set_caption(u"未连接");
    protocollabel.set_caption(u"连接方式：自动");

    // Hidden controls still exist and keep their state; FormClose, for example, reads AreaTxt2 and
    // IPAddrTxt, not the hidden AreaTxt.
    for (Control* hidden : std::initializer_list<Control*>{
             &AreaTxt, &StatusBar1, &GroupBox1, &pan_button, &lbl_info, &LabelSpeed, &LabelDataXmit,
             &LabelDataRecv, &connname, &clientip, &serverip, &com_game, &sButton1, &sButton2,
             &sButton3, &btn_conn2, &routetype}) {
        hidden->set_visible(false);
    }
    btn_conn2.set_caption(u"l2tp");
    routetype.set_text(u"全局加速");

    // Menus with their design captions; hidden entries stay hidden in every language.
    const std::pair<MenuItem*, const char16_t*> menus[] = {
        {&N2, u"帐户管理"},     {&N11, u"帐户注册"},
        {&N3, u"帐户充值"},     {&N4, u"修改密码"},
        {&N10, u"登录查询"},    {&H1, u"使用帮助"},
        {&V1, u"使用教程"},     {&A1, u"常见问题"},
        {&N12, u"用户须知"},    {&N13, u"新闻公告"},
        {&N1, u"关于"},         {&O1, u"刷新线路"},
        {&N14, u"刷新线路"},    {&L2TPQ1, u"L2TP强制生效"},
        {&N15, u"高级设置"},    {&onechangeline, u"一键换IP"},
        {&N9, u"显示主界面"},   {&N7, u"退出"},
        {&N5, u"连接"},         {&N6, u"断开"},
        {&N16, u"高级设置"},    {&N8, u"关于"},
        {&N17, u"单个测速"},    {&N18, u"启用连接"},
        {&N19, u"复制线路名称"}};
    for (const auto& [item, caption] : menus) {
        item->set_caption(caption);
    }
    for (MenuItem* hidden :
         {&N10, &H1, &V1, &A1, &N12, &N13, &N1, &L2TPQ1, &onechangeline, &N5, &N6}) {
        hidden->set_visible(false);
    }
}

Tfrmmain::~Tfrmmain() = default;

MainWindowSubsystems::MainWindowSubsystems() = default;
MainWindowSubsystems::~MainWindowSubsystems() = default;

void Tfrmmain::FormCreate() {
    run_ignoring_errors(hooks.load_ip_helper);
    set_caption(app.title);
    {
        // The login window lives in its own scope, so it is destroyed before logged_in is read;
        // create_dialup runs whether or not the login succeeded.
        Tfrmlogin login(app, *this);
        login.FormCreate();
        login.show_modal();
    }
    run_ignoring_errors(hooks.create_dialup);
    if (!app.session.logged_in) {
        // close passes through FormCloseQuery and, when allowed, FormClose, which ends the
        // process.
        close();
        return;
    }
    app.platform.toolkit.tray_set_enabled(true);
    app.platform.toolkit.tray_set_hint(caption());
    run_ignoring_errors(hooks.create_routerlist);
    hint_pause_ms = 0;
    hint_hide_pause_ms = 10000;
    hint_short_pause_ms = 100;
}

void Tfrmmain::FormShow() {
    // "2" marks the first-show setup as pending; mainshowTimer does it on its first tick, then
    // sets "1" and stops itself.
    app.mainshow_pending = u"2";
    mainshow.set_enabled(true);
}

void Tfrmmain::mainshowTimer() {
    if (app.mainshow_pending == u"2") {
        subsystems.browser->restore_or_first_area();
        subsystems.browser->activate_entry(sb._zz);
        if (auto* first = vt1.first()) {
            vt1.set_focused(first->id);
        }
        // The link digests are derived from the user and password digests stored at login plus the
        // deployment's digest settings.
        SessionDigests digests;
        digests.user_digest = app.session.user_digest;
        digests.pass_digest = app.session.pass_digest;
        add_link_digests(digests, app.platform.deployment.digests);
        app.session.link_digest1 = digests.link_digest1;
        app.session.link_digest2 = digests.link_digest2;
        show_current_line();
        web1.navigate(u"http://" + app.session.account_host + u"/qorclient66/maintop.htm");
        web2.navigate(u"http://" + app.session.account_host + u"/qorclient66/news.htm");
        run_ignoring_errors(hooks.getlocaldns);
    }
    app.mainshow_pending = u"1";
    mainshow.set_enabled(false);
}

void Tfrmmain::Timer2Timer() {
    const text balloon = app.pick(texts::kBalloonUser) + app.session.user_name + u"\n" +
                         app.pick_converted(app.session.login_reply);
    // The check compares against the caption in the current language, so the balloon is built on
    // every tick but used only once the status reads connected; the timer then disables itself.
    if (statuslabel.caption() != app.pick(texts::kConnected)) {
        return;
    }
    auto& toolkit = app.platform.toolkit;
    if (flag_on(app.settings.tray_min_on)) {
        toolkit.minimize_to_tray();
    }
    toolkit.tray_set_hint(caption());
    toolkit.tray_balloon(caption(), balloon, MessageIcon::Information, 10000);
    Timer2.set_enabled(false);
    app.batch_testing = false;
    btn_speed.set_caption(app.pick(texts::btn_speed));
    run_ignoring_errors(hooks.stop_ping_thread);
    Timer1.set_enabled(false);
}

// Returns true to allow closing. While a VPN is connected it asks, and a No answer minimizes to
// the tray and keeps running.
bool Tfrmmain::FormCloseQuery() {
    if (!app.connection.vpn_connected) {
        return true;
    }
    const auto answer = app.message(app.pick(texts::kCloseWhileConnected), MessageButtons::YesNo,
                                    MessageIcon::Question);
    if (answer == MessageAnswer::Yes) {
        return true;
    }
    set_minimized(true);
    app.platform.toolkit.minimize_to_tray();
    return false;
}

void Tfrmmain::FormClose() {
    // The area and line indexes are saved under the machine root only after a login; a StoreError
    // skips the saving and the teardown still runs.
    if (app.session.logged_in) {
        try {
            auto& store = app.platform.store;
            store.create_key(RootKey::LocalMachine, kSelectionKey);
            store.write(RootKey::LocalMachine, kSelectionKey, kAreaValue,
                        to_text(AreaTxt2.item_index()));
            store.write(RootKey::LocalMachine, kSelectionKey, kLineValue,
                        to_text(IPAddrTxt.item_index()));
        } catch (const StoreError&) {
        }
    }
    // Teardown runs in this order: hotkey release, pinging stopped, routes removed (only if
    // applied), hang up, host restored, tray off, batch files deleted, dial-up freed, and finally
    // the process ends.
    run_ignoring_errors(hooks.release_hotkey);
    app.batch_testing = false;
    run_ignoring_errors(hooks.stop_ping_thread);
    Timer1.set_enabled(false);
    if (app.connection.routes_applied) {
        run_ignoring_errors(hooks.remove_routes);
    }
    run_ignoring_errors(hooks.hangup_entry);
    run_ignoring_errors(hooks.restore_host);
    app.platform.toolkit.tray_set_enabled(false);
    delete_program_file(app.program_dir, u"delroute.bat");
    delete_program_file(app.program_dir, u"route.bat");
    run_ignoring_errors(hooks.free_dialup);
    set_visible(false);
    app.exit_process(0);
}

void Tfrmmain::close() {
    if (FormCloseQuery()) {
        FormClose();
    }
}

void Tfrmmain::show_current_line() {
    subsystems.browser->show_current_line();
}

void Tfrmmain::AreaTxt2Change() {
    subsystems.browser->area_change();
}

void Tfrmmain::linenamesearchClick() {
    subsystems.browser->line_search();
}

// Enter in the line-name field searches, as the search button does.
void Tfrmmain::linenametxtKeyPress(char16_t key) {
    if (key == 13) {
        subsystems.browser->line_search();
    }
}

void Tfrmmain::vt1Click() {
    subsystems.browser->tree_click();
}

void Tfrmmain::vt1HeaderClick(int column) {
    subsystems.browser->header_click(column);
}

void Tfrmmain::N14Click() {
    subsystems.browser->refresh_lines();
}

void Tfrmmain::N19Click() {
    subsystems.browser->copy_line_name();
}

}  // namespace qor
