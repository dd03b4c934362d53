#pragma once
// Keeps a secret (the remembered password) in a form bound to the current user, so the settings
// store never holds it in the clear. The protected form is a recognisable prefix plus Base64, so
// it fits a text value of the settings store.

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
    // The plain text of a stored value. A value not in protected form comes back unchanged (a
    // password stored in the clear by an older client); a protected value that cannot be opened
    // (altered on disk, sealed under another user's key) gives an empty text, never garbage and
    // never the sealed text itself. The implementations always return a value.
    virtual std::optional<text> unprotect(text_view stored) = 0;
};

}  // namespace qor
