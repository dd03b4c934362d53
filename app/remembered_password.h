#pragma once
// The login's remembered password in the settings store, through the secret protector: read
// back (and moved once from an older form into the one the protector writes now), kept, and
// forgotten.

#include "util/text.h"

namespace qor {

class SettingsStore;
class SecretProtector;

struct RestoredPassword {
    text plain;
    // A password was stored but can never be opened again (its key was replaced, its keyring
    // item removed).
    bool lost = false;
};

// Reads the remembered password of `account`. One in an older form (the protected file, clear
// text) is protected afresh and the store keeps the new form, but only once the protector has
// taken it in its current form: until then the old value stays. A password that cannot be
// reached now (the keyring does not answer) comes back empty and stays stored for a later run.
// Throws the store's errors.
RestoredPassword restore_remembered_password(SettingsStore& store, SecretProtector& secrets,
                                             text_view account);

// Keeps `plain` as the remembered password of `account`; the copy kept before (a keyring item)
// is dropped once the new one is stored. Throws the store's errors.
void remember_password(SettingsStore& store, SecretProtector& secrets, text_view account,
                       text_view plain);

// The user no longer wants the password remembered: a copy kept outside the store goes, and
// with it the store's reference to it. A value protected in the store itself stays, unread while
// the password is not to be remembered. Throws the store's errors.
void forget_remembered_password(SettingsStore& store, SecretProtector& secrets);

}  // namespace qor
