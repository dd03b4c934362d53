#pragma once
// Keeps a secret (the remembered password) in a form bound to the current user, so the settings
// store never holds it in the clear. What the store holds is text: either the protected form
// itself (a recognisable prefix plus Base64) or a reference to where the secret is kept (the
// session's keyring).

#include <optional>

#include "platform/settings_store.h"
#include "util/text.h"

namespace qor {

// Raised when a secret cannot be protected; it is one of the store's errors, so the callers'
// guards around their store work catch it as well.
struct SecretError : StoreError {
    using StoreError::StoreError;
};

class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    // The protected form of `plain`, as text that the settings store can hold. Throws
    // SecretError rather than ever giving the clear text.
    virtual text protect(text_view plain) = 0;
    // As protect(), for the account the secret belongs to: a keyring shows its items to the user,
    // who should see whose password each one is.
    virtual text protect_for(text_view account, text_view plain) {
        static_cast<void>(account);
        return protect(plain);
    }
    // The plain text of a stored value. A value not in protected form comes back unchanged (a
    // password stored in the clear by an older client); a protected value that cannot be opened
    // (altered on disk, sealed under another user's key, removed from the keyring) gives an
    // empty text, never garbage and never the sealed text itself. No value (std::nullopt): the
    // secret may well be intact but cannot be reached now (the keyring it is kept in does not
    // answer); the stored value must be kept for a later run.
    virtual std::optional<text> unprotect(text_view stored) = 0;
    // Drops what `stored` keeps outside the settings store. True when it kept the secret
    // elsewhere and that copy is gone now, so the stored value refers to nothing any more.
    virtual bool forget(text_view stored) {
        static_cast<void>(stored);
        return false;
    }
    // True when `stored` is in a form this protector no longer writes (the protected file form,
    // or clear text, while the keyring is in use), so the secret should be protected afresh.
    virtual bool kept_in_older_form(text_view stored) {
        static_cast<void>(stored);
        return false;
    }
};

}  // namespace qor
