/*
 * Builds and runs the password window. All three password boxes are masked. On submit, checks_pass
 * requires a user name, a non-blank old password, a new password of at least six characters once
 * trimmed, and a matching confirmation. The four trimmed fields are then posted to the password
 * address.
 */
#include "app/form4.h"

#include "app/account_window_texts.h"
#include "app/application.h"
#include "app/form4_texts.h"

namespace qor {

namespace texts = form4_texts;

namespace {
// Counted after trimming: "  abcd  " trims to 4 characters and is refused.
constexpr std::size_t kShortestPassword = 6;
}  // namespace

TForm4::TForm4(Application& application) : AccountWindow(application) {
    set_caption(texts::kCaption.zh);
    sLabel1.set_caption(texts::sLabel1.zh);
    sLabel2.set_caption(texts::sLabel2.zh);
    sLabel3.set_caption(texts::sLabel3.zh);
    sLabel4.set_caption(texts::sLabel4.zh);
    Upassword.set_password(true);
    Upassword1.set_password(true);
    Upassword2.set_password(true);
    sButton1.set_caption(texts::sButton1.zh);
    sButton2.set_caption(account_texts::kCancel.zh);
}

void TForm4::FormShow() {
    set_caption(pick(texts::kCaption));
    sLabel1.set_caption(pick(texts::sLabel1));
    sLabel2.set_caption(pick(texts::sLabel2));
    sLabel3.set_caption(pick(texts::sLabel3));
    sLabel4.set_caption(pick(texts::sLabel4));
    sButton1.set_caption(pick(texts::sButton1));
    sButton2.set_caption(pick(account_texts::kCancel));
}

bool TForm4::checks_pass() {
    if (!user_name_passes(UserID)) {
        return false;
    }
    // The old password only has to be non-blank here; whether it is correct is decided by the
    // server.
    if (trim(Upassword.value()).empty()) {
        return refuse(texts::kOldPasswordEmpty, Upassword);
    }
    // No empty check is needed, because an empty new password is shorter than 6 and fails this
    // test.
    if (trim(Upassword1.value()).size() < kShortestPassword) {
        return refuse(texts::kNewPasswordShort, Upassword1);
    }
    if (trim(Upassword2.value()).empty()) {
        return refuse(account_texts::kConfirmEmpty, Upassword2);
    }
    // As typed: a trailing blank makes another password.
    if (Upassword1.value() != Upassword2.value()) {
        // Focus goes to the new password box, not the confirmation box, so the user retypes both.
        return refuse(account_texts::kMismatch, Upassword1);
    }
    return true;
}

void TForm4::sButton1Click() {
    if (!checks_pass()) {
        return;
    }
    const auto fields = trimmed_fields({{u"UserID", &UserID},
                                        {u"Upassword", &Upassword},
                                        {u"Upassword1", &Upassword1},
                                        {u"Upassword2", &Upassword2}});
    const text reply = send(app.session.url_password, u"mypass_saveqor66.php", fields);
    // Only reply "1", wrong account, has its own text. tell_reply handles every other reply with
    // kDone and kFailed.
    tell_reply(reply, {{u"1", account_texts::kWrongAccount}}, texts::kDone, texts::kFailed);
}

void open_password_window(Application& app) {
    TForm4 window(app);
    window.show_modal();
}

}  // namespace qor
