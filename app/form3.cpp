/*
 * Builds and runs the top-up window. The constructor sets Chinese captions and hides the buy
 * button, and FormShow sets them again in the chosen language. On submit, checks_pass tests the
 * fields in a fixed order and stops at the first failure. After that, the trimmed user name,
 * password, card number and card password are posted to the recharge address, and the reply code
 * is turned into a message.
 */
#include "app/form3.h"

#include "app/account_window_texts.h"
#include "app/application.h"
#include "app/form3_texts.h"

namespace qor {

namespace texts = form3_texts;

namespace {
// Only the lengths are checked; the characters are the card seller's business.
constexpr std::size_t kShortestCardNumber = 18;
// Lengths are counted after trimming. A 17-character card number is refused even when it has no
// blanks; an 18-character one passes.
constexpr std::size_t kShortestCardPassword = 12;
}  // namespace

TForm3::TForm3(Application& application) : AccountWindow(application) {
    set_caption(texts::kCaption.zh);
    sLabel1.set_caption(texts::sLabel1.zh);
    sLabel2.set_caption(texts::sLabel2.zh);
    sLabel3.set_caption(texts::sLabel3.zh);
    sLabel4.set_caption(texts::sLabel4.zh);
    Upassword.set_password(true);
    sButton1.set_caption(texts::sButton1.zh);
    sButton2.set_caption(account_texts::kCancel.zh);
    sButton3.set_caption(texts::sButton3.zh);
    sButton3.set_visible(false);
}

void TForm3::FormShow() {
    set_caption(pick(texts::kCaption));
    sLabel1.set_caption(pick(texts::sLabel1));
    sLabel2.set_caption(pick(texts::sLabel2));
    sLabel3.set_caption(pick(texts::sLabel3));
    sLabel4.set_caption(pick(texts::sLabel4));
    sButton1.set_caption(pick(texts::sButton1));
    sButton2.set_caption(pick(account_texts::kCancel));
    sButton3.set_caption(pick(texts::sButton3));
}

bool TForm3::checks_pass() {
    // user_name_passes tells the user about its own refusal, so this path only returns false.
    if (!user_name_passes(UserID)) {
        return false;
    }
    if (trim(Upassword.value()).empty()) {
        // refuse shows the message, focuses the named box and returns false, so each check ends
        // the chain by itself.
        return refuse(texts::kPasswordEmpty, Upassword);
    }
    const text card = trim(mycardid.value());
    if (card.empty()) {
        return refuse(texts::kCardEmpty, mycardid);
    }
    if (card.size() < kShortestCardNumber) {
        return refuse(texts::kCardFormat, mycardid);
    }
    const text card_password = trim(mycardpass.value());
    if (card_password.empty()) {
        return refuse(texts::kCardPasswordEmpty, mycardpass);
    }
    if (card_password.size() < kShortestCardPassword) {
        return refuse(texts::kCardPasswordFormat, mycardpass);
    }
    return true;
}

void TForm3::sButton1Click() {
    if (!checks_pass()) {
        return;
    }
    // The values sent are trimmed, so the server gets what the length checks measured.
    const auto fields = trimmed_fields({{u"UserID", &UserID},
                                        {u"Upassword", &Upassword},
                                        {u"mycardid", &mycardid},
                                        {u"mycardpass", &mycardpass}});
    const text reply = send(app.session.url_recharge, u"reckon_new_saveqor66.php", fields);
    // Replies "1", "2" and "3" map to wrong account, wrong card and expired card. Any other reply
    // is handled by tell_reply using kDone and kFailed.
    tell_reply(reply,
               {{u"1", account_texts::kWrongAccount},
                {u"2", texts::kWrongCard},
                {u"3", texts::kCardExpired}},
               texts::kDone, texts::kFailed);
}

// The window is a local object, so each opening starts with empty boxes, and it is destroyed when
// show_modal returns.
void open_top_up_window(Application& app) {
    TForm3 window(app);
    window.show_modal();
}

}  // namespace qor
