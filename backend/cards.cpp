/*
 * Stores prepaid cards under a hashed password and spends them on accounts. add_card commits only
 * when its insert actually added a row. top_up first checks the account and the card outside any
 * transaction, then inside one transaction marks the card used and extends the account by the
 * card's days.
 */
#include "backend/cards.h"

#include "backend/accounts.h"
#include "backend/password_hash.h"

namespace qor::backend {

namespace {
constexpr std::int64_t kSecondsPerDay = 86400;
}

bool add_card(sqlite::Database& db, const NewCard& card) {
    const std::string hash = hash_password(card.password);
    sqlite::Transaction tx(db);
    auto insert = db.prepare(
        "INSERT INTO cards(number, password_hash, days, valid_until) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(number) DO NOTHING");
    insert.bind(1, card.number).bind(2, hash).bind(3, std::int64_t{card.days});
    if (card.valid_until) {
        insert.bind(4, *card.valid_until);
    } else {
        insert.bind_null(4);
    }
    insert.run();
    // Because of ON CONFLICT DO NOTHING, a duplicate number changes no rows, and the function
    // returns without committing.
    if (db.changes() != 1) {
        return false;
    }
    tx.commit();
    return true;
}

TopUpResult top_up(sqlite::Database& db, std::string_view user_name, std::string_view password,
                   std::string_view card_number, std::string_view card_password, std::int64_t now) {
    const auto account = check_password(db, user_name, password);
    if (!account || account->disabled) {
        return TopUpResult::bad_account;
    }
    std::int64_t card_id = 0;
    std::int64_t days = 0;
    {
        auto st = db.prepare(
            "SELECT id, password_hash, days, valid_until, used_at FROM cards WHERE number = ?1");
        st.bind(1, card_number);
        // An unknown number, a wrong card password and a card whose used_at is already set all
        // give the same bad_card result.
        if (!st.step() || !password_matches(st.text(1), card_password) || !st.is_null(4)) {
            return TopUpResult::bad_card;
        }
        // valid_until is exclusive: a card whose valid_until equals now counts as expired.
        if (!st.is_null(3) && now >= st.integer(3)) {
            return TopUpResult::card_expired;
        }
        card_id = st.integer(0);
        days = st.integer(2);
    }
    // The conditional update is what makes a card count once: of two racing top-ups only one
    // finds the card still unused inside its transaction.
    sqlite::Transaction tx(db);
    db.prepare("UPDATE cards SET used_by = ?1, used_at = ?2 WHERE id = ?3 AND used_at IS NULL")
        .bind(1, account->id)
        .bind(2, now)
        .bind(3, card_id)
        .run();
    if (db.changes() != 1) {
        return TopUpResult::bad_card;
    }
    // Worked example: an expiry 10 days in the past with a 30-day card gives now + 2592000; an
    // expiry 5 days ahead gives now + 35 days. The same update clears free_test.
    db.prepare(
          "UPDATE accounts SET expires_at = MAX(expires_at, ?1) + ?2, free_test = 0 "
          "WHERE id = ?3")
        .bind(1, now)
        .bind(2, days * kSecondsPerDay)
        .bind(3, account->id)
        .run();
    tx.commit();
    return TopUpResult::ok;
}

}  // namespace qor::backend
