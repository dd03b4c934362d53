#include "backend/password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace qor::backend {

namespace {
// Lighter than libsodium's "interactive" preset (64 MiB): the server checks passwords on many
// threads at once (a burst of top-ups), and 8 MiB each keeps that burst within a small
// machine's memory. The parameters are stored inside each hash, so they can be raised later
// without invalidating existing accounts.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 8u * 1024u * 1024u;

void ensure_sodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
}
}  // namespace

std::string hash_password(std::string_view password) {
    ensure_sodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool password_matches(const std::string& stored_hash, std::string_view password) {
    ensure_sodium();
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace qor::backend
