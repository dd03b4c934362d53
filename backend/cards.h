#pragma once
// Prepaid cards: creation and the top-up that spends one on an account.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"

namespace qor::backend {

struct NewCard {
    std::string number;
    std::string password;
    int days = 30;
    std::optional<std::int64_t> valid_until;  // Unix seconds; none: the card never expires
};

// False when a card with that number exists already.
bool add_card(sqlite::Database& db, const NewCard& card);

enum class TopUpResult { ok, bad_account, bad_card, card_expired };

// Checks the account and the card, then spends the card and extends the account in one
// transaction. A card already spent counts as a wrong card. Extending starts from the later of
// now and the current expiry, and makes a free-test account a paid one.
TopUpResult top_up(sqlite::Database& db, std::string_view user_name, std::string_view password,
                   std::string_view card_number, std::string_view card_password, std::int64_t now);

}  // namespace qor::backend
