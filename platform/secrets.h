#pragma once
// Keeps a secret (the remembered password) in a form bound to the current user, so the settings
// store never holds it in the clear.

#include <optional>

#include "util/text.h"

namespace qor {

class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    // The protected form of `plain`, as text that the settings store can hold.
    virtual text protect(text_view plain) = 0;
    // The plain text of a protected value; nullopt when `stored` is not in protected form or
    // cannot be opened by this user.
    virtual std::optional<text> unprotect(text_view stored) = 0;
};

}  // namespace qor
