// Changing to the next line: on a timer, or at a hotkey press with its rate limit.

#include <exception>

#include "connection/connection_controller.h"
#include "connection/connection_texts.h"
#include "platform/wait_pumping.h"

namespace qor {

namespace texts = connection_texts;

namespace {
constexpr std::uint16_t kFirstStringAtom = 0xC000;
}

bool ConnectionController::clean_browser() {
    show_status(texts::kCleaning);
    wait_pumping(p_.loop, 1000);
    try {
        if (p_.clearcookies) {
            p_.clearcookies();
        }
        if (p_.clearurlcache) {
            p_.clearurlcache();
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void ConnectionController::next_line_and_dial() {
    auto& loop = p_.loop;
    auto& tree = c_.vt1;
    if (tree.size() == 1) {
        wait_pumping(loop, 2000);
        try {
            btn_conn2Click();
        } catch (const std::exception&) {
        }
        return;
    }
    LineNode* next = tree.next(r_.connection.current_node);
    if (next == nullptr) {
        next = tree.first();
    }
    if (next == nullptr) {
        return;  // an empty tree has no line to change to
    }
    r_.connection.current_node = next->id;
    tree.set_focused(next->id);
    // No item of that name leaves nothing selected; the connect then stops at its first check.
    c_.IPAddrTxt.set_item_index(c_.IPAddrTxt.index_of(tree.name(*next)));
    wait_pumping(loop, 2000);
    try {
        btn_conn2Click();
    } catch (const std::exception&) {
    }
}

void ConnectionController::autochangelineTimer() {
    if (!flag_on(r_.settings.autochange_on)) {
        return;
    }
    show_status(texts::kNextLine);
    wait_pumping(p_.loop, 1000);
    btn_disconn2Click();
    if (flag_on(r_.settings.autochange_clean) && !clean_browser()) {
        return;
    }
    next_line_and_dial();
}

void ConnectionController::onechangelineClick() {
    if (one_key_change_running_) {
        // The rate limit starts only when a change ends; a press during its waits would start a
        // second change inside the first.
        return;
    }
    if (t_.onechangetime.enabled()) {
        p_.messenger.message(p_.messenger.pick(texts::kTooFrequent));
        return;
    }
    if (flag_on(r_.settings.hotkey_on)) {
        one_key_change_running_ = true;
        struct Running {
            bool& flag;
            ~Running() { flag = false; }
        } running{one_key_change_running_};
        show_status(texts::kNextLine);
        wait_pumping(p_.loop, 2000);
        if (flag_on(r_.settings.hotkey_clean) && !clean_browser()) {
            return;
        }
        c_.window.set_focus(&c_.vt1);
        const LineNode* focused = c_.vt1.focused();
        r_.connection.current_node = focused != nullptr ? focused->id : 0;
        btn_disconn2Click();
        next_line_and_dial();
    }
    t_.onechangetime.set_enabled(true);
}

void ConnectionController::onechangetimeTimer() {
    wait_pumping(p_.loop, 12000);
    t_.onechangetime.set_enabled(false);
}

void ConnectionController::SetHotKeyClick(std::uint16_t key) {
    const std::uint16_t atom = p_.hotkeys.add_atom(u"MyHotKey");
    if (atom < kFirstStringAtom) {
        return;  // no atom: nothing can be registered, and a failed registration is not reported
    }
    r_.settings.hotkey_id = atom - kFirstStringAtom;
    p_.hotkeys.register_hotkey(r_.settings.hotkey_id, hotkey_key_name(key));
}

void ConnectionController::HotKeyDown(int /*id*/) {
    onechangelineClick();
}

}  // namespace qor
