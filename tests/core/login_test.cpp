/*
 * Drives the login window against a scripted back end. start runs the application and hands the
 * modal login window to a callback that types and clicks, while the table transport answers
 * discovery, the account check and the line list and logs every request. Tests then check the
 * session, both windows' captions, the message boxes and which requests went out. Other tests
 * build the app and call FormCreate directly to see what the persistent store restores, including
 * a damaged store, a replaced protection key and stored language choices.
 */
#include "app/form6.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

using LoginTest = ModelTest;

TEST_F(LoginTest, EachReplyWordRefusesAndKeepsTheWindowOpen) {
    struct Case {
        const char* reply;  // nullptr: the account servers do not answer
        const char16_t* message;
    };
    // Three reply words each name a refusal. An empty reply and no answer at all both get the busy
    // message.
    const Case cases[] = {
        {"error", u"用户名或密码错误"},
        {"expire", u"此帐户已过期，请及时充值后才能使用此功能"},
        {"useup", u"此帐户免费测试时间已经用完，请注册正式帐户"},
        {"", u"服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"},
        {nullptr, u"服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "(no answer)");
        // Each case starts from a fresh transport with no messages. Clearing posts after serving
        // the happy back end removes the account answer, so the nullptr case gets none.
        http = TableTransport{};
        toolkit.messages.clear();
        serve_happy_back_end();
        http.posts.clear();
        if (c.reply != nullptr) {
            http.posts[account_check_url("acct1")] = c.reply;
        }
        bool still_open = false;
        // start returns false because the app exits once the login window is left without a login.
        EXPECT_FALSE(start([&](Tfrmlogin& l) {
            type_and_login(l);
            still_open = !l.closed();
            EXPECT_EQ(l.focused(), &l.edt_user);
            // The two busy cases are picked out by the message's first character. They hide
            // Label3, while a refusal by reply word also shows its text there.
            if (*c.message != u'服') {
                EXPECT_EQ(l.Label3.caption(), c.message);
            } else {
                EXPECT_FALSE(l.Label3.visible());
            }
        }));
        EXPECT_TRUE(still_open);
        EXPECT_EQ(messages(), std::vector<text>{c.message});
        EXPECT_FALSE(app->session.logged_in);
        EXPECT_TRUE(app->exited());
        // No refusal ever reaches the line list request.
        EXPECT_FALSE(http.sent("GET " + line_list_url("acct1")));
    }
}

TEST_F(LoginTest, EmptyBoxesAreRefusedBeforeAnythingIsSent) {
    start([](Tfrmlogin& l) {
        // With both boxes empty, the account is complained about first and focused. The missing
        // password is reported only once a name is typed.
        l.btn_login.click();
        EXPECT_EQ(l.focused(), &l.edt_user);
        l.edt_user.user_edit(u"alice");
        l.btn_login.click();
        EXPECT_EQ(l.focused(), &l.edt_pass);
    });
    EXPECT_EQ(messages(), (std::vector<text>{u"账号不能为空", u"密码必须输入"}));
    // These checks run before discovery, so not one request is logged.
    EXPECT_TRUE(http.log.empty());
}

TEST_F(LoginTest, SuccessFillsSessionMainWindowAndCatalogue) {
    ASSERT_TRUE(start_logged_in());
    const auto& s = app->session;
    EXPECT_TRUE(s.logged_in);
    EXPECT_EQ(s.client_ip, u"1.2.3.4");
    EXPECT_EQ(s.bypass_ip, u"5.6.7.8");
    EXPECT_EQ(s.download_url, u"http://dl/new.exe");
    EXPECT_EQ(s.ipchange_switch, u"2");
    EXPECT_EQ(s.account_host, u"acct1");
    EXPECT_EQ(s.account_host_alt, u"acct2");
    EXPECT_EQ(s.url_password, u"http://acct1/sysadmin/useradmin/mypass_saveqor66.php");
    EXPECT_EQ(s.login_reply, u"剩余30天");
    EXPECT_EQ(s.line_catalogue.sections(), (std::vector<text>{u"亚洲", u"Europe"}));
    auto& main = *app->frmmain();
    EXPECT_EQ(main.userlabel.caption(), u"用户名：alice  剩余30天");
    EXPECT_EQ(main.localiplabel.caption(), u"本地IP为：1.2.3.4");
    EXPECT_TRUE(toolkit.tray_enabled);
    // The account check is a form post of the typed name and password. The list request then
    // carries the session's list token and the user name.
    EXPECT_TRUE(http.sent("POST " + account_check_url("acct1") + " UserID=alice&Upassword=secret"));
    EXPECT_TRUE(http.sent("GET " + line_list_url("acct1") + "?viewstr=" + to_utf8(s.list_token) +
                          "&&viewuser=alice"));
}

TEST_F(LoginTest, FallbackDiscoveryAndAlternateAccountHost) {
    // Only the fallback discovery answers: the fallback account server comes first and the
    // address the reply names becomes the alternate.
    http.gets[kDiscoveryFallback] = "1.2.3.4-5.6.7.8|6.6-1|acct9|(http://dl/new.exe)|2";
    http.posts[account_check_url("acct9")] = "ok";
    http.gets[line_list_url("acct9")] = line_list();
    ASSERT_TRUE(start([](Tfrmlogin& l) { type_and_login(l); }));
    EXPECT_TRUE(http.sent("POST " + account_check_url("acct2")));
    EXPECT_EQ(app->session.account_host, u"acct9");
    EXPECT_EQ(app->session.url_register,
              u"http://acct9/sysadmin/useradmin/user_self_new_saveqor66.php");
    // The line list is read from the account host the discovery reply named.
    EXPECT_EQ(app->session.line_catalogue.keys(u"亚洲").size(), 3u);
}

TEST_F(LoginTest, BothDiscoveryServersSilentStopsBeforeTheAccountCheck) {
    start([](Tfrmlogin& l) { type_and_login(l); });
    EXPECT_EQ(messages(),
              std::vector<text>{u"服务器繁忙或此时网络质量差，请重新尝试连接或稍后再试"});
    // Without any discovery answer, no POST is sent at all.
    EXPECT_FALSE(http.sent("POST"));
}

TEST_F(LoginTest, ForcedUpdateNeverSendsTheAccountCheck) {
    // With the version field 6.7-3, the login opens the download address and exits instead of
    // checking the account.
    serve_happy_back_end("6.7-3");
    EXPECT_FALSE(start([](Tfrmlogin& l) { type_and_login(l); }));
    EXPECT_FALSE(http.sent("POST"));
    EXPECT_EQ(toolkit.opened_urls, std::vector<text>{u"http://dl/new.exe"});
    EXPECT_FALSE(app->session.logged_in);
    EXPECT_TRUE(app->exited());
}

TEST_F(LoginTest, UpdateNoticeCancelGoesOnAndDownloadEndsTheLogin) {
    for (const bool download : {false, true}) {
        SCOPED_TRACE(download);
        toolkit.opened_urls.clear();
        // With the version field 6.7-1, the update notice (TForm6) appears before the account
        // check, and the modal hook answers it with one of its two buttons.
        serve_happy_back_end("6.7-1");
        on_other_modal = [&](WindowModel& w) {
            auto& notice = dynamic_cast<TForm6&>(w);
            EXPECT_EQ(notice.sButton2.caption(), u"下次再说");
            (download ? notice.sButton1 : notice.sButton2).click();
        };
        // sButton2 carries on to the login and leaves update_choice empty. sButton1 records 2,
        // opens the address and ends the start without a POST.
        EXPECT_EQ(start([](Tfrmlogin& l) { type_and_login(l); }), !download);
        EXPECT_TRUE(app->frmmain()->vercheck.enabled() || download);
        EXPECT_EQ(app->session.update_choice, download ? u"2" : u"");
        EXPECT_EQ(http.sent("POST"), !download);
        EXPECT_EQ(toolkit.opened_urls.size(), download ? 1u : 0u);
        // Clearing the log keeps the next pass's POST check to that pass's own requests.
        http.log.clear();
    }
}

TEST_F(LoginTest, RememberedPasswordIsStoredProtectedAndRestoredOnlyWhileSaved) {
    serve_happy_back_end();
    // English pages carry the language suffix.
    http.posts["http://acct1/sysadmin/useradmin/usercheckqor66_en.php"] = "ok";
    http.gets["http://acct1/sysadmin/useradmin/vpnlistqor66_en.php"] = line_list();
    ASSERT_TRUE(start([](Tfrmlogin& l) {
        l.chkpass.click();
        l.lang.user_select(1);
        type_and_login(l, u" alice ", u"secret");
    }));
    // As typed, but only the protected form of the password.
    const auto stored = store.read(RootKey::CurrentUser, kLoginKey, u"password");
    ASSERT_TRUE(stored);
    // The password is stored only in protected form. The user name keeps its surrounding spaces,
    // and savelang holds the list's item index.
    EXPECT_NE(std::get<text>(*stored), u"secret");
    EXPECT_EQ(std::get<text>(*store.read(RootKey::CurrentUser, kLoginKey, u"username")),
              u" alice ");
    EXPECT_EQ(std::get<text>(*store.read(RootKey::CurrentUser, kLoginKey, u"savelang")), u"1");

    // Each pass builds a new app over the same store and calls FormCreate directly, so only stored
    // values decide the fields. savepassword 1 restores both fields and ticks the box; 0 leaves
    // both empty.
    for (const std::uint32_t save : {1u, 0u}) {
        store.write(RootKey::CurrentUser, kLoginKey, u"savepassword", save);
        make_app();
        Tfrmmain main(*app);
        Tfrmlogin login(*app, main);
        login.FormCreate();
        EXPECT_EQ(login.edt_pass.value(), save ? u"secret" : u"");
        EXPECT_EQ(login.edt_user.value(), save ? u" alice " : u"");
        EXPECT_EQ(login.chkpass.checked(), save == 1);
        // The remembered language is applied either way.
        EXPECT_EQ(login.caption(), u"QOR Network Client 6.6");
        EXPECT_EQ(main.btn_conn.caption(), u"Connect");
    }
}

TEST_F(LoginTest, LanguageListTogglesAndRecaptionsBothWindows) {
    make_app();
    Tfrmmain main(*app);
    Tfrmlogin login(*app, main);
    login.FormCreate();
    EXPECT_EQ(app->session.lang_code, 0);  // nothing stored: untouched
    EXPECT_EQ(main.btn_conn.caption(), u"启动连接");

    // The session code is the item index plus one: item 2 gives 3, and later item 0 gives 1.
    login.lang.user_select(2);
    EXPECT_EQ(app->session.lang_code, 3);
    EXPECT_EQ(login.Label3.caption(), u"櫟橋IP代理 6.6");
    EXPECT_EQ(app->title, u"櫟橋IP代理 6.6");
    login.langDblClick();  // Traditional -> Simplified, not English
    EXPECT_EQ(login.lang.item_index(), 0);
    EXPECT_EQ(app->session.lang_code, 1);
    // From Simplified, the double click moves on to English (code 2). That also recaptions the
    // main window's column, menu and title.
    login.langDblClick();
    EXPECT_EQ(app->session.lang_code, 2);
    EXPECT_EQ(main.vt1.columns[1].caption, u"Delay(ms)");
    EXPECT_EQ(main.N19.caption(), u"copy line name");
    EXPECT_EQ(main.caption(), u"QOR Network Client 6.6");
    // N10 is hidden in English and keeps its Simplified caption.
    EXPECT_FALSE(main.N10.visible());
    EXPECT_EQ(main.N10.caption(), u"登录查询");
}

TEST_F(LoginTest, StoredLanguageOutOfRangeOrNotANumberAppliesNothing) {
    // 7 lies outside the three items and x is not a number. Both leave lang_code at 0 and the
    // default title.
    for (const char16_t* saved : {u"7", u"x"}) {
        store.create_key(RootKey::CurrentUser, kLoginKey);
        store.write(RootKey::CurrentUser, kLoginKey, u"savelang", text(saved));
        make_app();
        Tfrmmain main(*app);
        Tfrmlogin login(*app, main);
        login.FormCreate();
        EXPECT_EQ(app->session.lang_code, 0);
        EXPECT_EQ(app->title, u"栎桥IP代理 6.6");
    }
}

const text kPreferencesLostZh =
    u"保存的设置文件已损坏，已另存备份并恢复为默认设置：记住的密码和其他选项需要重新设置";

// A store found damaged at start empties it; the whole start (the login window and the
// never-shown one after it) says so once, in the default language the empty store leaves.
TEST_F(LoginTest, DamagedStoreIsToldOnceAtStart) {
    store.create_key(RootKey::CurrentUser, kLoginKey);
    store.write(RootKey::CurrentUser, kLoginKey, u"savepassword", std::uint32_t{1});
    store.write(RootKey::CurrentUser, kLoginKey, u"username", text(u"alice"));
    // After lose_user_values, the name and savepassword written above must not come back, so the
    // user field stays empty.
    store.lose_user_values();
    serve_happy_back_end();
    ASSERT_TRUE(start([&](Tfrmlogin& l) {
        // The message is already shown when the login window opens, and the main window that
        // follows adds no second one.
        EXPECT_EQ(messages(), std::vector<text>{kPreferencesLostZh});
        EXPECT_EQ(l.edt_user.value(), u"");
        type_and_login(l);
    }));
    EXPECT_EQ(messages(), std::vector<text>{kPreferencesLostZh});
    // Its caption is the default Simplified title, because the emptied store holds no language.
    EXPECT_EQ(toolkit.messages[0].caption, u"栎桥IP代理 6.6");
}

// A remembered password that no key opens any more is never a silent empty field: the user is
// told once in the remembered language, and it is dropped so that the next start does not say
// it again.
TEST_F(LoginTest, UnreadableRememberedPasswordIsToldOnceInTheInterfaceLanguage) {
    struct Case {
        const char16_t* lang;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"0", u"记住的密码无法读取（其密钥已损坏或已更换），请重新输入密码"},
        {u"1",
         u"The remembered password could not be read (its key was damaged or replaced); "
         u"please type the password again"},
        {u"2", u"记住的密码无法读取（其密钥已损坏或已更换），請重新输入密码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.lang));
        toolkit.messages.clear();
        store.create_key(RootKey::CurrentUser, kLoginKey);
        store.write(RootKey::CurrentUser, kLoginKey, u"savepassword", std::uint32_t{1});
        store.write(RootKey::CurrentUser, kLoginKey, u"savelang", text(c.lang));
        store.write(RootKey::CurrentUser, kLoginKey, u"username", text(u"alice"));
        store.write(RootKey::CurrentUser, kLoginKey, u"password", host.secrets.protect(u"secret"));
        // Replacing the key means the stored protected password can no longer be opened.
        host.secrets.replace_key();

        // Two starts over the same store. The first reports the loss and deletes the password; the
        // second finds none and says nothing, so each case expects exactly one message.
        for (int run = 0; run < 2; ++run) {
            make_app();
            Tfrmmain main(*app);
            Tfrmlogin login(*app, main);
            login.FormCreate();
            EXPECT_EQ(login.edt_user.value(), u"alice");
            EXPECT_EQ(login.edt_pass.value(), u"");
            // The name and the ticked box survive; only the password is lost.
            EXPECT_TRUE(login.chkpass.checked());
        }
        EXPECT_EQ(messages(), std::vector<text>{c.message});
        EXPECT_EQ(store.read(RootKey::CurrentUser, kLoginKey, u"password"), std::nullopt);
    }
}

// After the notice the password typed at the next login is remembered under the new key.
TEST_F(LoginTest, PasswordTypedAfterTheNoticeIsRememberedAgain) {
    store.create_key(RootKey::CurrentUser, kLoginKey);
    store.write(RootKey::CurrentUser, kLoginKey, u"savepassword", std::uint32_t{1});
    store.write(RootKey::CurrentUser, kLoginKey, u"username", text(u"alice"));
    store.write(RootKey::CurrentUser, kLoginKey, u"password", host.secrets.protect(u"secret"));
    host.secrets.replace_key();
    serve_happy_back_end();
    ASSERT_TRUE(start([](Tfrmlogin& l) { type_and_login(l); }));
    // The single message is the unreadable-password notice. The login then stores the typed
    // password under the new key.
    EXPECT_EQ(messages().size(), 1u);

    toolkit.messages.clear();
    make_app();
    Tfrmmain main(*app);
    Tfrmlogin login(*app, main);
    login.FormCreate();
    // The newly protected form opens, so the field is filled and no message appears.
    EXPECT_EQ(login.edt_pass.value(), u"secret");
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace qor::test
