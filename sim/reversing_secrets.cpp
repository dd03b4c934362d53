/*
 * protect seals a value by putting the prefix before its reversed text, and unprotect undoes that.
 * protect_for stores the secret in the keyring map under a numbered reference instead, when the
 * keyring is reachable and not refusing. After replace_key, only sealed values recorded since then
 * open; older ones read back empty.
 */
#include "sim/reversing_secrets.h"

namespace qor::sim {

text ReversingSecrets::protect(text_view secret) {
    text sealed = text(prefix) + text(secret.rbegin(), secret.rend());
    if (key_replaced_) {
        under_new_key_.insert(sealed);
    }
    return sealed;
}

text ReversingSecrets::protect_for(text_view account, text_view secret) {
    if (!keyring_reachable() || keyring_refuses) {
        return protect(secret);
    }
    // References count up from 1 per instance and never reuse a number, even after forget erases
    // an item.
    text reference = text(keyring_prefix) + to_text(++items_made_);
    keyring[reference] = KeyringItem{text(account), text(secret)};
    return reference;
}

std::optional<text> ReversingSecrets::unprotect(text_view stored) {
    if (starts_with(stored, keyring_prefix)) {
        if (!keyring_reachable()) {
            return std::nullopt;
        }
        const auto it = keyring.find(text(stored));
        // An unknown reference yields an empty value rather than nullopt; nullopt only means the
        // keyring cannot be reached.
        return it == keyring.end() ? text() : it->second.secret;
    }
    if (!starts_with(stored, prefix)) {
        // A value with neither prefix is returned unchanged, as plain text.
        return text(stored);
    }
    if (key_replaced_ && under_new_key_.count(text(stored)) == 0) {
        return text();
    }
    text_view body = stored.substr(prefix.size());
    return text(body.rbegin(), body.rend());
}

bool ReversingSecrets::forget(text_view stored) {
    if (!starts_with(stored, keyring_prefix) || !keyring_reachable()) {
        return false;
    }
    keyring.erase(text(stored));
    return true;
}

bool ReversingSecrets::kept_in_older_form(text_view stored) {
    return keyring_reachable() && !stored.empty() && !starts_with(stored, keyring_prefix);
}

void ReversingSecrets::replace_key() {
    key_replaced_ = true;
    under_new_key_.clear();
}

}  // namespace qor::sim
