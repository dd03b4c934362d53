#include "sim/reversing_secrets.h"

namespace qor::sim {

text ReversingSecrets::protect(text_view secret) {
    text sealed = text(prefix) + text(secret.rbegin(), secret.rend());
    if (key_replaced_) {
        under_new_key_.insert(sealed);
    }
    return sealed;
}

std::optional<text> ReversingSecrets::unprotect(text_view stored) {
    if (!starts_with(stored, prefix)) {
        return text(stored);
    }
    if (key_replaced_ && under_new_key_.count(text(stored)) == 0) {
        return text();
    }
    text_view body = stored.substr(prefix.size());
    return text(body.rbegin(), body.rend());
}

void ReversingSecrets::replace_key() {
    key_replaced_ = true;
    under_new_key_.clear();
}

}  // namespace qor::sim
