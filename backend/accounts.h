#pragma once
// Service accounts: lookup, password checks, creation (admin and self-registration) and password
// changes. Names and passwords are UTF-8, already trimmed by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"

namespace qor::backend {

struct Account {
    std::int64_t id = 0;
    std::string user_name;
    std::string password_hash;
    std::string list_token;
    std::int64_t expires_at = 0;  // Unix seconds; the account works while now < expires_at
    bool free_test = false;
    int max_online = 1;
    bool disabled = false;
};

// How the account pages judge an account whose password matched.
enum class AccountStanding { good, disabled, expired, test_used_up };

std::optional<Account> find_account(sqlite::Database& db, std::string_view user_name);
AccountStanding standing(const Account& account, std::int64_t now);

// The account when the name exists and the password matches it.
std::optional<Account> check_password(sqlite::Database& db, std::string_view user_name,
                                      std::string_view password);

// The token the client sends as "viewstr": derived from name and password, one way.
std::string list_token_for(std::string_view user_name, std::string_view password);

// A name the client accepts: 1 to 32 characters of A-Z, a-z, 0-9.
bool valid_user_name(std::string_view user_name);

struct NewAccount {
    std::string user_name;
    std::string password;
    std::int64_t expires_at = 0;
    bool free_test = false;
    int max_online = 1;
    bool disabled = false;
    std::string true_name, mobile, email, chat, address, user_sid;
};

enum class AddAccountResult { added, name_taken };
AddAccountResult add_account(sqlite::Database& db, const NewAccount& account, std::int64_t now);

// Replaces hash and token in one transaction; false when the account is gone.
bool set_password(sqlite::Database& db, std::int64_t account_id, std::string_view user_name,
                  std::string_view new_password);

}  // namespace qor::backend
