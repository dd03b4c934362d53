#pragma once
// Reply texts about an account's state, in the page's language.

#include <cstdint>
#include <string>

#include "backend/accounts.h"
#include "backend/language.h"

namespace qor::backend {

// "error" (disabled), "expire", "useup"; empty for an account in good standing.
std::string refusal_word(AccountStanding standing);

// The text the client shows beside the user name after login, e.g. "到期时间：2027-01-15 08:00".
std::string account_text(Language lang, const Account& account);

// Whole days left, counting a started day as one: label ":" days, e.g. "remaind day:3".
std::string remaining_days_reply(Language lang, const Account& account, std::int64_t now);

}  // namespace qor::backend
