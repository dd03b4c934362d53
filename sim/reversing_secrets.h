#pragma once
// A stand-in for protected storage in model tests: reversible, and its protected form is easy
// to recognise in a store ("sim-protected:" and the secret reversed). It protects nothing.
// Switched to its keyring, it keeps secrets in a table instead and the store holds
// "sim-keyring:" and an item number, as the session's keyring would.

#include <map>
#include <set>

#include "platform/secrets.h"

namespace qor::sim {

class ReversingSecrets : public SecretProtector {
public:
    static constexpr text_view prefix = u"sim-protected:";
    static constexpr text_view keyring_prefix = u"sim-keyring:";
    text protect(text_view secret) override;
    text protect_for(text_view account, text_view secret) override;
    std::optional<text> unprotect(text_view stored) override;
    bool forget(text_view stored) override;
    bool kept_in_older_form(text_view stored) override;

    // Test control: the key is replaced, as a damaged key file is at start. Values protected
    // before can no longer be opened and come back empty; values protected afterwards open.
    void replace_key();

    struct KeyringItem {
        text account;
        text secret;
    };
    // Test controls of the keyring: in use from now on; answering or not; refusing to store.
    bool keyring_in_use = false;
    bool keyring_answers = true;
    bool keyring_refuses = false;
    // What the keyring holds, by the reference the store keeps.
    std::map<text, KeyringItem> keyring;

private:
    bool keyring_reachable() const { return keyring_in_use && keyring_answers; }

    bool key_replaced_ = false;
    // Protected since the key was replaced: the only values that still open.
    std::set<text> under_new_key_;
    int items_made_ = 0;
};

}  // namespace qor::sim
