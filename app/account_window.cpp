/*
 * Holds the steps the account windows share. A derived window's submit handler checks the user
 * name through user_name_passes, whose refusals warn and move the focus. It packs its boxes with
 * trimmed_fields, posts them with send, and hands the reply to tell_reply, which closes the window
 * only on "ok". The cancel button and close_after_success both end the modal run by setting its
 * result and hiding the window.
 */
#include "app/account_window.h"

#include "app/account_window_texts.h"
#include "app/application.h"
#include "app/pumped_request.h"
#include "platform/event_loop.h"
#include "platform/toolkit.h"
#include "wire/deployment.h"

namespace qor {

namespace texts = account_texts;

bool is_account_user_name(text_view name) {
    if (name.empty()) {
        return false;
    }
    // Any character outside ASCII letters and digits fails, so a name holding a space, an accented
    // letter or a full-width digit is refused.
    for (char16_t c : name) {
        const bool letter_or_digit =
            (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!letter_or_digit) {
            return false;
        }
    }
    return true;
}

AccountWindow::AccountWindow(Application& application) : app(application) {
    sButton1.on_click = [this] { sButton1Click(); };
    sButton2.on_click = [this] { sButton2Click(); };
}

text AccountWindow::pick(const TextPair& pair) const {
    return app.pick(pair);
}

void AccountWindow::show_modal() {
    FormShow();
    app.platform.toolkit.show_modal(*this);
}

void AccountWindow::sButton2Click() {
    set_modal_result(ModalResult::Cancel);
    set_visible(false);
}

void AccountWindow::close_after_success() {
    set_modal_result(ModalResult::Ok);
    set_visible(false);
}

void AccountWindow::tell_reply(const text& reply, std::initializer_list<ReplyWord> words,
                               const TextPair& done, const TextPair& failed) {
    if (reply == u"ok") {
        tell(done);
        close_after_success();
        return;
    }
    // Listed words are compared whole and in the given order, and the first match wins; "ok" is
    // tested before any of them.
    for (const ReplyWord& w : words) {
        if (reply == w.word) {
            tell(w.message);
            return;
        }
    }
    tell(failed);
}

std::vector<std::pair<text, text>> trimmed_fields(
    std::initializer_list<std::pair<const char16_t*, const Edit*>> boxes) {
    std::vector<std::pair<text, text>> fields;
    for (const auto& [name, box] : boxes) {
        fields.emplace_back(name, trim(box->value()));
    }
    return fields;
}

void AccountWindow::tell(const TextPair& message) {
    app.message(pick(message), MessageButtons::Ok, MessageIcon::Warning);
}

bool AccountWindow::refuse(const TextPair& message, Edit& focus) {
    tell(message);
    set_focus(&focus);
    return false;
}

// The name is trimmed before both checks, so blanks around it never cause a refusal, and a box of
// blanks alone counts as empty.
bool AccountWindow::user_name_passes(Edit& user_id) {
    const text name = trim(user_id.value());
    if (name.empty()) {
        return refuse(texts::kUserEmpty, user_id);
    }
    if (!is_account_user_name(name)) {
        return refuse(texts::kUserCharacters, user_id);
    }
    return true;
}

text AccountWindow::send(const text& session_address, const char16_t* page,
                         const std::vector<std::pair<text, text>>& fields) {
    const text address = !session_address.empty()
                             ? session_address
                             : u"http://" + app.platform.deployment.account_windows_host_fallback +
                                   u"/sysadmin/useradmin/" + page;
    // A second click while the first request runs would send the form twice.
    sButton1.set_enabled(false);
    text reply =
        post_form_pumping(app.platform.loop, app.platform.http, address, fields, kRequestTimeoutMs);
    sButton1.set_enabled(true);
    app.platform.loop.process_pending();
    return reply;
}

}  // namespace qor
