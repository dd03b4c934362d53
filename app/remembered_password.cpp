/*
 * Keeps the login's password as the "password" value under kLoginKey in the CurrentUser settings,
 * in the form the SecretProtector hands back. restore reads and unprotects the value, and an older
 * form is protected again and overwritten. remember protects and writes the new value, then
 * forgets the previous copy. forget drops the protector's copy, then the store value. Every write
 * goes through store_protected, so a failed write leaves no new protected copy behind.
 */
#include "app/remembered_password.h"

#include <exception>

#include "app/frmlogin.h"
#include "platform/secrets.h"
#include "platform/settings_store.h"

namespace qor {

namespace {

constexpr char16_t kPassword[] = u"password";

text stored_password(SettingsStore& store) {
    const auto v = store.read(RootKey::CurrentUser, kLoginKey, kPassword);
    const auto* s = v ? std::get_if<text>(&*v) : nullptr;
    return s ? *s : text{};
}

// Writes the new form of the password, or leaves no copy of it behind.
void store_protected(SettingsStore& store, SecretProtector& secrets, const text& kept) {
    try {
        store.write(RootKey::CurrentUser, kLoginKey, kPassword, kept);
    } catch (...) {
        // The failed write would leave the fresh copy referenced by nothing, so it is forgotten
        // before the error reaches the caller.
        secrets.forget(kept);
        throw;
    }
}

void move_to_current_form(SettingsStore& store, SecretProtector& secrets, text_view account,
                          const text& plain) {
    text moved;
    try {
        moved = secrets.protect_for(account, plain);
    } catch (const std::exception&) {
        return;  // the older form still opens: tried again at the next start
    }
    // Refused by the keyring, the secret came back in the older form: nothing to gain.
    if (secrets.kept_in_older_form(moved)) {
        return;
    }
    store_protected(store, secrets, moved);
}

}  // namespace

RestoredPassword restore_remembered_password(SettingsStore& store, SecretProtector& secrets,
                                             text_view account) {
    const text stored = stored_password(store);
    if (stored.empty()) {
        return {};
    }
    const auto plain = secrets.unprotect(stored);
    if (!plain) {
        return {};
    }
    // A value that unprotects to empty text is reported as lost, with no password to fill in.
    if (plain->empty()) {
        return {text(), true};
    }
    if (secrets.kept_in_older_form(stored)) {
        move_to_current_form(store, secrets, account, *plain);
    }
    return {*plain, false};
}

void remember_password(SettingsStore& store, SecretProtector& secrets, text_view account,
                       text_view plain) {
    const text before = stored_password(store);
    const text kept = secrets.protect_for(account, plain);
    store_protected(store, secrets, kept);
    // The old copy is forgotten only after the new one is stored, and only when the two differ, so
    // an unchanged value is never dropped from under the store.
    if (!before.empty() && before != kept) {
        secrets.forget(before);
    }
}

void forget_remembered_password(SettingsStore& store, SecretProtector& secrets) {
    const text before = stored_password(store);
    // The store value is deleted only when forget reports success; otherwise both stay as they
    // were.
    if (!before.empty() && secrets.forget(before)) {
        store.delete_value(RootKey::CurrentUser, kLoginKey, kPassword);
    }
}

}  // namespace qor
