#pragma once
// What the register, top-up and password windows share: the user-name checks, refusals that
// move the focus, the one POST to the account server (the session's address, or the built-in
// one before any login) and the reply box. Each opening makes a fresh window, so its boxes start
// empty; nothing of it is kept in the session.

#include <initializer_list>
#include <utility>
#include <vector>

#include "ui/controls.h"
#include "ui/languages.h"

namespace qor {

class Application;

class AccountWindow : public WindowModel {
public:
    Application& app;
    Button sButton1{"sButton1"};  // submit
    Button sButton2{"sButton2"};  // cancel

    virtual ~AccountWindow() = default;
    // Sets every caption from the interface language.
    virtual void FormShow() = 0;
    // The check-and-send step.
    virtual void sButton1Click() = 0;
    // Closes the window without sending.
    void sButton2Click();
    // FormShow, then the modal run through the toolkit.
    void show_modal();

    // The read time-out of the account requests.
    static constexpr int kRequestTimeoutMs = 2000;

protected:
    explicit AccountWindow(Application& app);

    text pick(const TextPair& pair) const;
    // Checks 1 and 2 of every window on the trimmed user name.
    bool user_name_passes(Edit& user_id);
    // Tells why nothing is sent and puts the focus on the box to correct. Always false.
    bool refuse(const TextPair& message, Edit& focus);
    // A warning box under the application title.
    void tell(const TextPair& message);
    // POSTs `fields` to `session_address`, or to the account server's built-in address of `page`
    // while the session has none. The submit button waits meanwhile; the window stays alive.
    // Empty on any failure.
    text send(const text& session_address, const char16_t* page,
              const std::vector<std::pair<text, text>>& fields);
    void close_after_success();

    // One reply word of the account server and the message it shows.
    struct ReplyWord {
        const char16_t* word;
        const TextPair& message;
    };
    // Tells what the reply means: "ok" shows `done` and closes the window, a listed word its
    // message, anything else (an empty reply after a failure included) `failed`.
    void tell_reply(const text& reply, std::initializer_list<ReplyWord> words, const TextPair& done,
                    const TextPair& failed);
};

// The trimmed values of the boxes, as the form's fields in order.
std::vector<std::pair<text, text>> trimmed_fields(
    std::initializer_list<std::pair<const char16_t*, const Edit*>> boxes);

// True when the trimmed name is non-empty and only A-Z, a-z and 0-9.
bool is_account_user_name(text_view trimmed_name);

}  // namespace qor
