/*
 * Implements the registration window. The constructor sets the zh text of each pair and masks both
 * password boxes, and FormShow switches them to the interface language. The submit handler runs
 * checks_pass, posts the trimmed boxes plus the user's SID text to the register address, and maps
 * the server's reply words to messages. open_register_window builds a new window each time and
 * runs it modally.
 */
#include "app/form2.h"

#include "app/account_window_texts.h"
#include "app/application.h"
#include "app/form2_texts.h"
#include "platform/user_identity.h"

namespace qor {

namespace texts = form2_texts;

namespace {
constexpr Colour kRed = 0xFF0000;
// After trimming, a five-character password is refused, while six or more passes.
constexpr std::size_t kShortestPassword = 6;
}  // namespace

TForm2::TForm2(Application& application) : AccountWindow(application) {
    set_caption(texts::kCaption.zh);
    sLabel1.set_caption(texts::sLabel1.zh);
    sLabel2.set_caption(texts::sLabel2.zh);
    sLabel3.set_caption(texts::sLabel3.zh);
    sLabel5.set_caption(texts::sLabel5.zh);
    sLabel6.set_caption(texts::sLabel6.zh);
    sLabel8.set_caption(texts::sLabel8.zh);
    sLabel7.set_caption(texts::sLabel7.zh);
    sLabel9.set_caption(texts::sLabel9.zh);
    sLabel9.set_font_colour(kRed);
    Upassword.set_password(true);
    Upassword2.set_password(true);
    // User_True stays hidden, yet its trimmed value is still sent as a form field.
    User_True.set_visible(false);
    sButton1.set_caption(texts::sButton1.zh);
    sButton2.set_caption(account_texts::kCancel.zh);
}

void TForm2::FormShow() {
    set_caption(pick(texts::kCaption));
    sLabel1.set_caption(pick(texts::sLabel1));
    sLabel2.set_caption(pick(texts::sLabel2));
    sLabel3.set_caption(pick(texts::sLabel3));
    sLabel5.set_caption(pick(texts::sLabel5));
    sLabel6.set_caption(pick(texts::sLabel6));
    sLabel8.set_caption(pick(texts::sLabel8));
    sLabel7.set_caption(pick(texts::sLabel7));
    sLabel9.set_caption(pick(texts::sLabel9));
    sButton1.set_caption(pick(texts::sButton1));
    sButton2.set_caption(pick(account_texts::kCancel));
}

bool TForm2::checks_pass() {
    if (!user_name_passes(UserID)) {
        return false;
    }
    // The length is counted in UTF-16 code units of the trimmed text.
    if (trim(Upassword.value()).size() < kShortestPassword) {
        return refuse(texts::kPasswordShort, Upassword);
    }
    if (trim(Upassword2.value()).empty()) {
        return refuse(account_texts::kConfirmEmpty, Upassword2);
    }
    // As typed: a trailing blank makes another password.
    if (Upassword.value() != Upassword2.value()) {
        return refuse(account_texts::kMismatch, Upassword);
    }
    // One non-blank box among the four contact boxes is enough; the form is refused only when all
    // four are blank.
    const bool no_contact = trim(User_Mobile.value()).empty() &&
                            trim(Email_Address.value()).empty() && trim(User_QQ.value()).empty() &&
                            trim(User_Address.value()).empty();
    if (no_contact) {
        return refuse(texts::kNoContact, Upassword);
    }
    return true;
}

void TForm2::sButton1Click() {
    if (!checks_pass()) {
        return;
    }
    auto fields = trimmed_fields({{u"UserID", &UserID},
                                  {u"Upassword", &Upassword},
                                  {u"Upassword2", &Upassword2},
                                  {u"User_True", &User_True},
                                  {u"User_Mobile", &User_Mobile},
                                  {u"Email_Address", &Email_Address},
                                  {u"User_QQ", &User_QQ},
                                  {u"User_Address", &User_Address}});
    // The SID text is appended after the boxes, so it is the last form field.
    fields.emplace_back(u"usersid", app.platform.identity.user_sid_text());
    const text reply = send(app.session.url_register, u"user_self_new_saveqor66.php", fields);
    // Replies "1" and "2" show their own messages, and "ok" shows kDone and closes the window. Any
    // other reply, including an empty one from a failed send, shows kFailed.
    tell_reply(reply, {{u"1", texts::kStopped}, {u"2", texts::kNameTaken}}, texts::kDone,
               texts::kFailed);
}

void open_register_window(Application& app) {
    TForm2 window(app);
    window.show_modal();
}

}  // namespace qor
