// Every account and help entry of the menus and the login window's buttons does what it names:
// the account windows open modally, web pages open in the browser (web addresses only, the
// discovery reply's download address too), and the about box tells what runs.
#include <gtest/gtest.h>

#include <typeinfo>

#include "app/about_box.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form6.h"
#include "app/web_pages.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

// Gives every page entry its own address, one of them https. Records the type name and caption of
// each modal window other than the login, in the order the windows open.
class MenuOpenersTest : public ModelTest {
protected:
    MenuOpenersTest() {
        deployment.page_card_shop = u"http://pages/shop";
        deployment.page_customer_service = u"https://pages/chat";
        deployment.page_self_service = u"http://pages/self";
        deployment.page_tutorial = u"http://pages/tutorial";
        deployment.page_questions = u"http://pages/faq";
        deployment.page_notice = u"http://pages/notice";
        deployment.page_news = u"http://pages/news";
        // The host the account windows use while the session has no account host, as before a
        // login.
        deployment.account_windows_host_fallback = u"fallback:8000";
        on_other_modal = [this](WindowModel& w) {
            opened.push_back(typeid(w).name());
            captions.push_back(w.caption());
        };
    }
    std::vector<std::string> opened;
    std::vector<text> captions;
};

TEST_F(MenuOpenersTest, AccountMenuOpensEachWindowCaptionedInTheInterfaceLanguage) {
    // N11, N3 and N4 open the register, top-up and password windows, in that order, each captioned
    // in English.
    Tfrmmain& main = shown(kLangEnglish);
    main.N11.click();
    main.N3.click();
    main.N4.click();
    EXPECT_EQ(opened, (std::vector<std::string>{typeid(TForm2).name(), typeid(TForm3).name(),
                                                typeid(TForm4).name()}));
    EXPECT_EQ(captions,
              (std::vector<text>{u"Register", u"Top Up by Pre-paid cards", u"Update Password"}));
}

TEST_F(MenuOpenersTest, LoginButtonsOpenRegisterAndTopUpAndRegistrationUsesTheFallback) {
    serve_happy_back_end();
    // Replaces the recorder so the registration window is filled in and submitted while it is
    // still modal.
    on_other_modal = [this](WindowModel& w) {
        opened.push_back(typeid(w).name());
        if (auto* reg = dynamic_cast<TForm2*>(&w)) {
            reg->UserID.user_edit(u"newbie");
            reg->Upassword.user_edit(u"secret");
            reg->Upassword2.user_edit(u"secret");
            reg->User_QQ.user_edit(u"12345");
            reg->sButton1.click();
        }
    };
    // Register and top-up open from the login window before the login itself completes.
    ASSERT_TRUE(start([](Tfrmlogin& l) {
        l.sButton1.click();
        l.sButton2.click();
        type_and_login(l);
    }));
    EXPECT_EQ(opened, (std::vector<std::string>{typeid(TForm2).name(), typeid(TForm3).name()}));
    // Before any login the session has no save address.
    EXPECT_TRUE(
        http.sent("POST http://fallback:8000/sysadmin/useradmin/user_self_new_saveqor66.php "
                  "UserID=newbie&"));
}

TEST_F(MenuOpenersTest, PageEntriesOpenTheirConfiguredPages) {
    serve_happy_back_end();
    ASSERT_TRUE(start([](Tfrmlogin& l) {
        // The login's sButton3 and sButton4 open the shop and chat pages; the five main-window
        // entries then open the other five, so opened_urls lists the login buttons' pages first.
        l.sButton3.click();
        l.sButton4.click();
        type_and_login(l);
    }));
    Tfrmmain& main = *app->frmmain();
    for (MenuItem* entry : {&main.N10, &main.V1, &main.A1, &main.N12, &main.N13}) {
        entry->click();
    }
    EXPECT_EQ(toolkit.opened_urls,
              (std::vector<text>{u"http://pages/shop", u"https://pages/chat", u"http://pages/self",
                                 u"http://pages/tutorial", u"http://pages/faq",
                                 u"http://pages/notice", u"http://pages/news"}));
    // The https chat page opens like the http ones, with no message.
    EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(MenuOpenersTest, APageThatIsNoWebAddressIsRefusedWithAMessage) {
    // The refusal message is in the interface language, here English, and nothing is opened.
    deployment.page_news = u"javascript:alert(1)";
    Tfrmmain& main = shown(kLangEnglish);
    main.N13.click();
    EXPECT_TRUE(toolkit.opened_urls.empty());
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].message,
              u"This is not a web address (only http and https addresses are opened); it was not "
              u"opened: javascript:alert(1)");
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char16_t* address;
        bool web;
    };
    // The scheme is matched without regard to case, and ports and query strings pass. A missing or
    // empty host, text before the scheme, spaces, line breaks and paths with no scheme fail.
    const Case cases[] = {
        {u"http://dl.example/new.exe", true},   {u"HTTPS://dl.example:8443/a?b=c", true},
        {u"file:///etc/passwd", false},         {u"javascript:alert(1)", false},
        {u"ftp://dl.example/new.exe", false},   {u"http://", false},
        {u"http:///etc/passwd", false},         {u"http:dl.example", false},
        {u" http://dl.example", false},         {u"http://dl.example/a b", false},
        {u"http://dl.example/\n--flag", false}, {u"", false},
        {u"dl.example/new.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_web_address(c.address), c.web) << to_utf8(c.address);
    }
}

// A discovery reply that announces the next release with `mode` and `download`.
std::string discovery_with(const std::string& mode, const std::string& download) {
    // Follows serve_happy_back_end's reply layout, but with version 6.7, newer than the 6.6 build,
    // and the mode after its dash; the download address goes in the parentheses.
    return "1.2.3.4-5.6.7.8|6.7-" + mode + "|acct1|(" + download + ")|2";
}

TEST_F(MenuOpenersTest, ForcedUpdateOpensOnlyAWebDownloadAddress) {
    struct Case {
        const char* download;
        bool opens;
    };
    // With mode 3, start returns false in every case; a web address is opened, and any other
    // address is refused with the Chinese message.
    for (const Case c : {Case{"file:///etc/passwd", false}, Case{"javascript:void", false},
                         Case{"https://dl.example/qorclient.deb", true}}) {
        SCOPED_TRACE(c.download);
        toolkit.opened_urls.clear();
        toolkit.messages.clear();
        http.gets[kDiscoveryPrimary] = discovery_with("3", c.download);
        EXPECT_FALSE(start([](Tfrmlogin& l) { type_and_login(l); }));
        EXPECT_EQ(toolkit.opened_urls.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(toolkit.messages.size(), c.opens ? 0u : 1u);
        if (!c.opens) {
            EXPECT_EQ(toolkit.messages[0].message,
                      u"此地址不是网页地址（只能打开http或https地址），已拒绝打开：" +
                          from_utf8(c.download));
        }
    }
}

TEST_F(MenuOpenersTest, UpdateNoticeDownloadOpensOnlyAWebAddress) {
    for (const char* download : {"file:///etc/passwd", "https://dl.example/qorclient.deb"}) {
        SCOPED_TRACE(download);
        toolkit.opened_urls.clear();
        toolkit.messages.clear();
        http.gets[kDiscoveryPrimary] = discovery_with("1", download);
        // With mode 1, TForm6 opens modally, and its sButton1 asks for the download.
        on_other_modal = [](WindowModel& w) { dynamic_cast<TForm6&>(w).sButton1.click(); };
        EXPECT_FALSE(start([](Tfrmlogin& l) { type_and_login(l); }));
        // Of the two inputs only the https one is a web address, so a prefix check is enough to
        // tell them apart.
        const bool web = std::string(download).rfind("https", 0) == 0;
        EXPECT_EQ(toolkit.opened_urls,
                  web ? std::vector<text>{from_utf8(download)} : std::vector<text>{});
        EXPECT_EQ(toolkit.messages.size(), web ? 0u : 1u);
    }
}

TEST_F(MenuOpenersTest, AboutBoxFromBothMenusNamesProductServerBuildAndLicences) {
    Tfrmmain& main = shown(kLangEnglish);
    // N8 and N1 must give the same text, shown once per click with the information icon and the
    // window title.
    main.N8.click();
    main.N1.click();
    ASSERT_EQ(toolkit.messages.size(), 2u);
    const text& about = toolkit.messages[0].message;
    EXPECT_EQ(toolkit.messages[1].message, about);
    EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(toolkit.messages[0].caption, app->title);
    for (const char16_t* part : {u"QOR Network Client 6.6", u"Account server: acct1", u"Build: 6.6",
                                 u"Qt 6 (LGPL-3.0)", u"libcurl", u"SQLite", u"libsodium"}) {
        EXPECT_NE(about.find(part), text::npos) << to_utf8(part);
    }
    // lang_code 1, the default in shown, switches about_text to Chinese, so the account-server
    // line changes wording.
    app->session.lang_code = 1;
    EXPECT_NE(about_text(*app).find(u"帐户服务器：acct1"), text::npos);
}

}  // namespace
}  // namespace qor::test
