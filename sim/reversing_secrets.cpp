#include "sim/reversing_secrets.h"

namespace qor::sim {

text ReversingSecrets::protect(text_view secret) {
    return text(prefix) + text(secret.rbegin(), secret.rend());
}

std::optional<text> ReversingSecrets::unprotect(text_view stored) {
    if (!starts_with(stored, prefix)) {
        return text(stored);
    }
    text_view body = stored.substr(prefix.size());
    return text(body.rbegin(), body.rend());
}

}  // namespace qor::sim
