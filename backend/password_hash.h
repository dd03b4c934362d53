#pragma once
// Slow salted hashing (Argon2id through libsodium) for account and card passwords.

#include <string>
#include <string_view>

namespace qor::backend {

// Throws std::runtime_error when libsodium cannot run or runs out of memory.
std::string hash_password(std::string_view password);
bool password_matches(const std::string& stored_hash, std::string_view password);

}  // namespace qor::backend
