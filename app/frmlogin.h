#pragma once
// The login window: credentials, language, discovery, version gate, account check and the first
// download of the line list. Run modally inside the main window's creation.

#include "ui/controls.h"

namespace qor {

class Application;
class Tfrmmain;

// Where the login remembers its values (per user).
inline constexpr char16_t kLoginKey[] = u"Software\\ruvadadureve";

class Tfrmlogin : public WindowModel {
public:
    Tfrmlogin(Application& app, Tfrmmain& frmmain);

    Application& app;
    Tfrmmain& frmmain;

    WebView wb1{"wb1"};
    Label sGroupBox1{"sGroupBox1"};
    Label sLabel1{"sLabel1"};
    Label sLabel2{"sLabel2"};
    Label sLabel3{"sLabel3"};
    Edit edt_user{"edt_user"};
    Edit edt_pass{"edt_pass"};
    ComboBox lang{"lang"};
    CheckBox chkpass{"chkpass"};
    CheckBox chkstatus{"chkstatus"};
    Button sButton1{"sButton1"};
    Button sButton2{"sButton2"};
    Button sButton3{"sButton3"};
    Button sButton4{"sButton4"};
    Button btn_login{"btn_login"};
    Button btn_exit{"btn_exit"};
    Label Label3{"Label3"};

    // Restores the remembered values and language.
    void FormCreate();
    // Opens the banner page.
    void FormShow();
    // FormShow, then the modal run through the toolkit.
    void show_modal();

    void btn_loginClick();
    // Register and top up open their windows; buy card and customer service their web pages.
    void sButton1Click();
    void sButton2Click();
    void sButton3Click();
    void sButton4Click();
    void edt_userKeyPress(char16_t key);
    void edt_passKeyPress(char16_t key);
    void btn_exitClick() { close_window(); }
    void langChange();
    void langDblClick();

    bool closed() const { return closed_; }

private:
    void restore_remembered();
    // Says once what a damaged store or key file took away, in the language just restored.
    void tell_what_was_lost();
    // Discovery with its fallback; false (message shown) when neither server answers.
    bool discover();
    // The version gate; false when the login must end here.
    bool pass_version_gate();
    text account_check();
    // True when the reply is accepted; otherwise the refusal is shown.
    bool judge_reply(const text& reply);
    void succeed(const text& reply);
    void remember();
    void refuse(const text& message_text);
    void close_window();

    bool closed_ = false;
    // A remembered password was stored but could not be opened.
    bool password_lost_ = false;
};

}  // namespace qor
