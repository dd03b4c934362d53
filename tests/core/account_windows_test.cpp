// The register, top-up and password windows: each check in its order with its message and focus,
// what is sent and where, how each reply word is judged, and that a failed request leaves the
// window as it was.
#include <gtest/gtest.h>

#include <functional>

#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

inline constexpr char kFallbackPages[] = "http://user.qorvpn.example:8000/sysadmin/useradmin/";
inline constexpr char kSessionPages[] = "http://acct1/sysadmin/useradmin/";

class AccountWindowsTest : public ModelTest {
protected:
    // Sets the fallback host before make_app() builds the application, so the fallback page
    // addresses it forms begin with kFallbackPages.
    AccountWindowsTest() {
        deployment.account_windows_host_fallback = u"user.qorvpn.example:8000";
        make_app();
    }

    // The single message shown since the last call, or a note that there was none or several.
    text message_shown() {
        // Yields the text only when exactly one message was recorded; with none or several it
        // yields a placeholder such as "<0 messages>" or "<2 messages>", so a missing or extra
        // message fails the comparison with a readable value.
        text out =
            toolkit.messages.size() == 1
                ? toolkit.messages[0].message
                : u"<" + to_text(static_cast<long long>(toolkit.messages.size())) + u" messages>";
        // The icon and caption are checked only for a single message, since with zero or several
        // there is no one message to check.
        if (toolkit.messages.size() == 1) {
            EXPECT_EQ(toolkit.messages[0].icon, MessageIcon::Warning);
            EXPECT_EQ(toolkit.messages[0].caption, app->title);
        }
        // Clearing makes each call report only what happened since the previous call, so cases run
        // in one loop do not see each other's messages.
        toolkit.messages.clear();
        return out;
    }
    std::string focused_name(const WindowModel& w) const {
        return w.focused() != nullptr ? w.focused()->name() : std::string("<none>");
    }
    std::vector<std::string> posts() const {
        std::vector<std::string> out;
        for (const auto& line : http.log) {
            // rfind with position 0 is a prefix test: only logged lines that start with "POST "
            // are kept, and any other line in the transport log is ignored.
            if (line.rfind("POST ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
};

// Types into the four fields through user_edit, as a user would; the other contact fields keep
// whatever the window started with.
void fill_register(TForm2& w, const char16_t* user, const char16_t* pass, const char16_t* confirm,
                   const char16_t* address) {
    w.UserID.user_edit(user);
    w.Upassword.user_edit(pass);
    w.Upassword2.user_edit(confirm);
    w.User_Address.user_edit(address);
}

// --- checks, in order: message and focus, nothing sent

struct RegisterCheck {
    const char* what;
    // fill prepares the window; message is the exact text expected; focus is the name of the
    // control that should hold focus afterwards.
    std::function<void(TForm2&)> fill;
    const char16_t* message;
    const char* focus;
};

TEST_F(AccountWindowsTest, RegisterChecksInOrderWithMessageAndFocus) {
    // Each case is valid up to the check it targets, so the first failing check is the one named.
    // Lengths are judged after trimming (" 12345 " counts as five), but the two passwords are
    // compared as typed: "123456 " differs from "123456". A mismatch and a missing contact both
    // put focus on Upassword, not on the confirmation box.
    const RegisterCheck cases[] = {
        {"empty name", [](TForm2& w) { fill_register(w, u"   ", u"secret1", u"secret1", u"x"); },
         u"用户名不能为空", "UserID"},
        {"underscore", [](TForm2& w) { fill_register(w, u"bad_name", u"", u"", u""); },
         u"用户名只能为字母和数字或两者的组合", "UserID"},
        {"chinese", [](TForm2& w) { fill_register(w, u"张三", u"", u"", u""); },
         u"用户名只能为字母和数字或两者的组合", "UserID"},
        {"five characters", [](TForm2& w) { fill_register(w, u"bob", u" 12345 ", u"", u""); },
         u"密码至少6位", "Upassword"},
        {"confirmation blank", [](TForm2& w) { fill_register(w, u"bob", u"123456", u"  ", u""); },
         u"确认密码不能为空", "Upassword2"},
        {"trailing space differs",
         [](TForm2& w) { fill_register(w, u"bob", u"123456", u"123456 ", u"x"); },
         u"输入的二次密码不一致", "Upassword"},
        {"no contact", [](TForm2& w) { fill_register(w, u"bob", u"123456", u"123456", u"  "); },
         u"联系信息至少要填写一项", "Upassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window for each case, so no typed value or focus carries over from the previous
        // case.
        TForm2 w(*app);
        w.FormShow();
        c.fill(w);
        w.sButton1.click();
        EXPECT_EQ(message_shown(), c.message);
        EXPECT_EQ(focused_name(w), c.focus);
        // ModalResult::None means a failed check leaves the window open.
        EXPECT_EQ(w.modal_result(), ModalResult::None);
    }
    // Checked once after every case: no check ever let a request through.
    EXPECT_TRUE(posts().empty());
}

struct TopUpCheck {
    const char* what;
    const char16_t *user, *pass, *card, *card_pass;
    const char16_t* message;
    const char* focus;
};

TEST_F(AccountWindowsTest, TopUpChecksInOrderWithMessageAndFocus) {
    // lang_code selects the English messages for this window.
    app->session.lang_code = kLangEnglish;
    // A blank card number counts as empty, so it is trimmed. 17 characters is a wrong format while
    // the 18 characters in the later cases pass. A card password of " 12345678901 " is 11
    // characters after trimming and is rejected.
    const TopUpCheck cases[] = {
        {"empty name", u"", u"p", u"", u"", u"The user name cannot be empty", "UserID"},
        {"name with a dot", u"a.b", u"p", u"", u"",
         u"User name can only be letters and numbers or a combination of the two", "UserID"},
        {"password blank", u"bob", u"  ", u"", u"", u"Password can not be empty", "Upassword"},
        {"card empty", u"bob", u"p", u" ", u"", u"Card number can not be empty", "mycardid"},
        {"17 characters", u"bob", u"p", u"12345678901234567", u"", u"Card number format is wrong",
         "mycardid"},
        {"card password empty", u"bob", u"p", u"ABCDEFGHIJKLMNOPQ-", u"",
         u"Card password can not be empty", "mycardpass"},
        {"card password 11", u"bob", u"p", u"ABCDEFGHIJKLMNOPQ-", u" 12345678901 ",
         u"Card password format is wrong", "mycardpass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TForm3 w(*app);
        w.FormShow();
        w.UserID.user_edit(c.user);
        w.Upassword.user_edit(c.pass);
        // Fields left as empty strings are typed too, so each case overwrites anything the window
        // starts with.
        w.mycardid.user_edit(c.card);
        w.mycardpass.user_edit(c.card_pass);
        w.sButton1.click();
        EXPECT_EQ(message_shown(), c.message);
        EXPECT_EQ(focused_name(w), c.focus);
    }
    EXPECT_TRUE(posts().empty());
}

struct PasswordCheck {
    const char* what;
    const char16_t *user, *old_pass, *new_pass, *confirm;
    const char16_t* message;
    const char* focus;
};

TEST_F(AccountWindowsTest, PasswordChecksInOrderWithMessageAndFocus) {
    // A space inside the name is rejected even though surrounding spaces are trimmed. "12345" is
    // too short for the new password. A mismatch puts focus back on Upassword1.
    const PasswordCheck cases[] = {
        {"empty name", u" ", u"", u"", u"", u"用户名不能为空", "UserID"},
        {"name with a space inside", u"a b", u"", u"", u"", u"用户名只能为字母和数字或两者的组合",
         "UserID"},
        {"old password empty", u"bob", u"", u"", u"", u"旧密码不能为空", "Upassword"},
        {"new password five", u"bob", u"old", u"12345", u"", u"新密码至少6位", "Upassword1"},
        {"confirmation empty", u"bob", u"old", u"123456", u" ", u"确认密码不能为空", "Upassword2"},
        {"differ", u"bob", u"old", u"123456", u"123457", u"输入的二次密码不一致", "Upassword1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TForm4 w(*app);
        w.FormShow();
        w.UserID.user_edit(c.user);
        w.Upassword.user_edit(c.old_pass);
        w.Upassword1.user_edit(c.new_pass);
        w.Upassword2.user_edit(c.confirm);
        w.sButton1.click();
        EXPECT_EQ(message_shown(), c.message);
        EXPECT_EQ(focused_name(w), c.focus);
    }
    EXPECT_TRUE(posts().empty());
}

// --- what is sent

TEST_F(AccountWindowsTest, RegistrationBeforeLoginPostsTrimmedFieldsAndTheSidToTheFallback) {
    // With this SID set, the register post carries it as usersid.
    host.identity.sid = u"S-1-22-1-4242";
    // Before login the session has no register address, so the post goes to the fallback page; the
    // table answers it with "ok".
    const std::string page = std::string(kFallbackPages) + "user_self_new_saveqor66.php";
    http.posts[page] = "ok";
    TForm2 w(*app);
    w.FormShow();
    // Padded name and passwords show that the values are trimmed before sending.
    fill_register(w, u"  bob7  ", u" secret ", u" secret ", u"");
    w.User_Address.user_edit(u"上海 1号");  // the only contact passes the check
    w.sButton1.click();
    ASSERT_EQ(posts().size(), 1u);
    // All seven fields go in a fixed order, the empty contact fields included, and usersid comes
    // last; the space and the Chinese characters of the address are percent-encoded.
    EXPECT_EQ(posts()[0], "POST " + page +
                              " UserID=bob7&Upassword=secret&Upassword2=secret&User_True=&"
                              "User_Mobile=&Email_Address=&User_QQ=&User_Address=%E4%B8%8A%E6%B5%B7"
                              "%201%E5%8F%B7&usersid=S-1-22-1-4242");
    // Success shows the register message, closes the window with Ok and leaves the button enabled.
    EXPECT_EQ(message_shown(), u"注册成功");
    EXPECT_EQ(w.modal_result(), ModalResult::Ok);
    EXPECT_TRUE(w.sButton1.enabled());
}

// With session addresses set, each window posts to them rather than to the fallback pages.
TEST_F(AccountWindowsTest, AfterLoginEachWindowPostsToTheSessionAddress) {
    app->session.url_register =
        text(u"http://acct1/sysadmin/useradmin/user_self_new_saveqor66.php");
    app->session.url_recharge = text(u"http://acct1/sysadmin/useradmin/reckon_new_saveqor66.php");
    app->session.url_password = text(u"http://acct1/sysadmin/useradmin/mypass_saveqor66.php");
    // A cleared SID still sends the usersid field, empty.
    host.identity.sid.clear();
    {
        // The windows are never shown through FormShow, yet the click still validates and posts.
        TForm2 w(*app);
        fill_register(w, u"bob", u"secret", u"secret", u"x");
        w.sButton1.click();
    }
    {
        TForm3 w(*app);
        w.UserID.user_edit(u"bob");
        w.Upassword.user_edit(u"pw");
        // After trimming the card number is 18 characters. Each '#' is sent as %23.
        w.mycardid.user_edit(u" ##################  ");  // any 18 characters
        w.mycardpass.user_edit(u"cardpass0001");
        w.sButton1.click();
    }
    {
        TForm4 w(*app);
        w.UserID.user_edit(u"bob");
        w.Upassword.user_edit(u"old");
        w.Upassword1.user_edit(u"newpass");
        w.Upassword2.user_edit(u"newpass");
        w.sButton1.click();
    }
    const std::string pages = kSessionPages;
    // Exactly three posts, in the order the windows were used, each to its session address.
    EXPECT_EQ(posts(), (std::vector<std::string>{
                           "POST " + pages +
                               "user_self_new_saveqor66.php UserID=bob&Upassword=secret&"
                               "Upassword2=secret&User_True=&User_Mobile=&Email_Address=&User_QQ=&"
                               "User_Address=x&usersid=",
                           "POST " + pages +
                               "reckon_new_saveqor66.php UserID=bob&Upassword=pw&mycardid="
                               "%23%23%23%23%23%23%23%23%23%23%23%23%23%23%23%23%23%23&"
                               "mycardpass=cardpass0001",
                           "POST " + pages +
                               "mypass_saveqor66.php UserID=bob&Upassword=old&Upassword1=newpass&"
                               "Upassword2=newpass"}));
}

// --- replies

struct ReplyCase {
    const char* reply;  // nullptr: the server does not answer
    const char16_t* message;
    // Whether this reply should close the window with ModalResult::Ok.
    bool closes;
};

// For each case it sets the table's answer for the page, or removes the entry so the server gives
// no answer. It then opens a fresh visible window, fills it and submits. Finally it checks for
// exactly one message, the modal result, the visibility, and that the submit button is enabled
// again.
template <class Window>
void expect_replies(TableTransport& http, sim::RecordingToolkit& toolkit, Application& app,
                    const std::string& page, const std::function<void(Window&)>& fill,
                    std::initializer_list<ReplyCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply != nullptr ? c.reply : "<silent>");
        if (c.reply != nullptr) {
            http.posts[page] = c.reply;
        } else {
            http.posts.erase(page);
        }
        toolkit.messages.clear();
        Window w(app);
        w.FormShow();
        // Made visible first so that closing can be seen as visible() turning false.
        w.set_visible(true);
        fill(w);
        w.sButton1.click();
        // ASSERT ends this case early, so a missing or extra message does not lead to a misleading
        // index.
        ASSERT_EQ(toolkit.messages.size(), 1u);
        EXPECT_EQ(toolkit.messages[0].message, c.message);
        EXPECT_EQ(w.modal_result(), c.closes ? ModalResult::Ok : ModalResult::None);
        EXPECT_EQ(w.visible(), !c.closes);
        // The window stays usable: the submit button answers again.
        EXPECT_TRUE(w.sButton1.enabled());
    }
}

TEST_F(AccountWindowsTest, RegisterRepliesAreJudgedWholeAndExactly) {
    // Only the exact word "ok" counts as success: "OK" and an empty reply fall into the generic
    // failure, as does no answer at all.
    expect_replies<TForm2>(http, toolkit, *app,
                           std::string(kFallbackPages) + "user_self_new_saveqor66.php",
                           [](TForm2& w) { fill_register(w, u"bob", u"secret", u"secret", u"x"); },
                           {{"1", u"已经停止注册功能，请联系客服", false},
                            {"2", u"用户名已经存在，请重新输入用户名", false},
                            {"ok", u"注册成功", true},
                            {"OK", u"注册失败，请再试", false},
                            {"", u"注册失败，请再试", false},
                            {nullptr, u"注册失败，请再试", false}});
}

TEST_F(AccountWindowsTest, TopUpRepliesAreJudgedWholeAndExactly) {
    app->session.lang_code = kLangEnglish;
    // "ok\r\n" fails: the reply is not trimmed before it is compared.
    expect_replies<TForm3>(
        http, toolkit, *app, std::string(kFallbackPages) + "reckon_new_saveqor66.php",
        [](TForm3& w) {
            w.UserID.user_edit(u"bob");
            w.Upassword.user_edit(u"pw");
            w.mycardid.user_edit(u"100000000000000001");
            w.mycardpass.user_edit(u"cardpass0001");
        },
        {{"1", u"The user name or password is incorrect, please check and try again", false},
         {"2", u"The card number or password is incorrect, please check and try again", false},
         {"3", u"This card has expired, please check and try again", false},
         {"ok\r\n", u"Recharge failed, please try again later", false},
         {"ok", u"Successfully recharged", true},
         {nullptr, u"Recharge failed, please try again later", false}});
}

TEST_F(AccountWindowsTest, PasswordRepliesAreJudgedWholeAndExactly) {
    // "1" and "2" have their own messages, and an unknown word gets the same message as "2".
    expect_replies<TForm4>(http, toolkit, *app,
                           std::string(kFallbackPages) + "mypass_saveqor66.php",
                           [](TForm4& w) {
                               w.UserID.user_edit(u"bob");
                               w.Upassword.user_edit(u"old");
                               w.Upassword1.user_edit(u"newpass");
                               w.Upassword2.user_edit(u"newpass");
                           },
                           {{"1", u"用户名或密码不对，请核对后再试", false},
                            {"2", u"修改失败，请稍后再试", false},
                            {"ok", u"修改成功", true},
                            {nullptr, u"修改失败，请稍后再试", false}});
}

TEST_F(AccountWindowsTest, FailedRequestKeepsTheTypedValuesAndTheSession) {
    // A sentinel value, so any change to the stored session password during a failed request would
    // be seen.
    app->session.user_pass = u"before";
    TForm4 w(*app);
    w.UserID.user_edit(u"bob");
    w.Upassword.user_edit(u"old");
    w.Upassword1.user_edit(u"newpass");
    w.Upassword2.user_edit(u"newpass");
    w.sButton1.click();
    // The failure message shows the request did not succeed. The values below show that nothing
    // typed was cleared.
    EXPECT_EQ(message_shown(), u"修改失败，请稍后再试");
    EXPECT_EQ(w.UserID.value(), u"bob");
    EXPECT_EQ(w.Upassword1.value(), u"newpass");
    EXPECT_EQ(app->session.user_pass, u"before");
}

TEST_F(AccountWindowsTest, TimersDueDuringTheRequestRunWhileTheWindowWaits) {
    // A timer that is due when the request starts fires while it runs: the window thread keeps
    // processing its events instead of blocking on the request.
    int fired = 0;
    // A 10 ms timer. The clock is moved without running the loop, so the timer is due but has not
    // fired when the click starts.
    Timer due(loop, 10, [&] { ++fired; });
    due.set_enabled(true);
    loop.move_clock_only(10);
    // Reply "1" gives the wrong user name or password message, which is checked after the timer.
    http.posts[std::string(kFallbackPages) + "mypass_saveqor66.php"] = "1";
    TForm4 w(*app);
    w.UserID.user_edit(u"bob");
    w.Upassword.user_edit(u"old");
    w.Upassword1.user_edit(u"newpass");
    w.Upassword2.user_edit(u"newpass");
    w.sButton1.click();
    // The timer can only have fired while the request was running, because nothing else ran the
    // loop after the clock moved.
    EXPECT_GE(fired, 1);
    EXPECT_EQ(message_shown(), u"用户名或密码不对，请核对后再试");
}

TEST_F(AccountWindowsTest, PasswordBoxesAreMaskedAndTheFullNameBoxIsOutOfReach) {
    TForm2 reg(*app);
    TForm3 top_up(*app);
    TForm4 pass(*app);
    // Every password box masks its input. The name, phone and card boxes below do not.
    for (const Edit* masked : {&reg.Upassword, &reg.Upassword2, &top_up.Upassword, &pass.Upassword,
                               &pass.Upassword1, &pass.Upassword2}) {
        EXPECT_TRUE(masked->password()) << masked->name();
    }
    for (const Edit* plain :
         {&reg.UserID, &reg.User_Mobile, &top_up.UserID, &top_up.mycardid, &pass.UserID}) {
        EXPECT_FALSE(plain->password()) << plain->name();
    }
    // The full-name box is hidden, and so is the third top-up button.
    EXPECT_FALSE(reg.User_True.visible());
    EXPECT_FALSE(top_up.sButton3.visible());
    EXPECT_EQ(reg.sLabel9.font_colour(), 0xFF0000u);
}

// Cancel closes the window with ModalResult::Cancel, hides it, sends nothing and shows no message.
TEST_F(AccountWindowsTest, CancelClosesWithoutSending) {
    TForm3 w(*app);
    w.set_visible(true);
    w.UserID.user_edit(u"bob");
    w.sButton2.click();
    EXPECT_EQ(w.modal_result(), ModalResult::Cancel);
    EXPECT_FALSE(w.visible());
    EXPECT_TRUE(posts().empty());
    EXPECT_TRUE(toolkit.messages.empty());
}

}  // namespace
}  // namespace qor::test
