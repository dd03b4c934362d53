/*
 * Reads, checks and writes rows of the accounts table. find_account loads a row, and
 * check_password and standing judge it. add_account and set_password write a hash from
 * hash_password together with the list token derived from name and password. Each write runs in
 * its own transaction, with the hashing done before that transaction starts.
 */
#include "backend/accounts.h"

#include "backend/password_hash.h"
#include "util/text.h"
#include "wire/digests.h"

namespace qor::backend {

namespace {
constexpr std::size_t kMaxUserName = 32;
}

std::optional<Account> find_account(sqlite::Database& db, std::string_view user_name) {
    // The column order here fixes the indexes read below, 0 to 7.
    auto st = db.prepare(
        "SELECT id, user_name, password_hash, list_token, expires_at, free_test, max_online, "
        "disabled FROM accounts WHERE user_name = ?1");
    st.bind(1, user_name);
    if (!st.step()) {
        return std::nullopt;
    }
    Account a;
    a.id = st.integer(0);
    a.user_name = st.text(1);
    a.password_hash = st.text(2);
    a.list_token = st.text(3);
    a.expires_at = st.integer(4);
    a.free_test = st.integer(5) != 0;
    a.max_online = static_cast<int>(st.integer(6));
    a.disabled = st.integer(7) != 0;
    return a;
}

AccountStanding standing(const Account& account, std::int64_t now) {
    if (account.disabled) {
        return AccountStanding::disabled;
    }
    // Disabled wins over expiry, and the expiry second itself already counts: now == expires_at is
    // expired, reported as test_used_up for free test accounts.
    if (now >= account.expires_at) {
        return account.free_test ? AccountStanding::test_used_up : AccountStanding::expired;
    }
    return AccountStanding::good;
}

std::optional<Account> check_password(sqlite::Database& db, std::string_view user_name,
                                      std::string_view password) {
    // An empty name or password fails without touching the database.
    if (user_name.empty() || password.empty()) {
        return std::nullopt;
    }
    auto account = find_account(db, user_name);
    if (!account || !password_matches(account->password_hash, password)) {
        return std::nullopt;
    }
    return account;
}

std::string list_token_for(std::string_view user_name, std::string_view password) {
    // The list token needs none of the deployment's digest words, only name and password.
    const auto digests = login_digests(from_utf8(user_name), from_utf8(password), {});
    return to_utf8(digests.list_token);
}

bool valid_user_name(std::string_view user_name) {
    if (user_name.empty() || user_name.size() > kMaxUserName) {
        return false;
    }
    // Checks bytes, so any non-ASCII UTF-8 name fails, and the 32 limit counts bytes.
    for (char c : user_name) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

AddAccountResult add_account(sqlite::Database& db, const NewAccount& a, std::int64_t now) {
    // Hash before taking the write lock: it is the slow part.
    const std::string hash = hash_password(a.password);
    const std::string token = list_token_for(a.user_name, a.password);
    sqlite::Transaction tx(db);
    auto insert = db.prepare(
        "INSERT INTO accounts(user_name, password_hash, list_token, expires_at, free_test, "
        "max_online, disabled, true_name, mobile, email, chat, address, user_sid, created_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
        "ON CONFLICT(user_name) DO NOTHING");
    // Booleans and max_online are bound as 64-bit integers to match the integer columns
    // find_account reads back.
    insert.bind(1, a.user_name)
        .bind(2, hash)
        .bind(3, token)
        .bind(4, a.expires_at)
        .bind(5, std::int64_t{a.free_test ? 1 : 0})
        .bind(6, std::int64_t{a.max_online})
        .bind(7, std::int64_t{a.disabled ? 1 : 0})
        .bind(8, a.true_name)
        .bind(9, a.mobile)
        .bind(10, a.email)
        .bind(11, a.chat)
        .bind(12, a.address)
        .bind(13, a.user_sid)
        .bind(14, now)
        .run();
    // ON CONFLICT DO NOTHING leaves changes() at 0 for a taken name, and the function returns
    // without committing.
    if (db.changes() != 1) {
        return AddAccountResult::name_taken;
    }
    tx.commit();
    return AddAccountResult::added;
}

bool set_password(sqlite::Database& db, std::int64_t account_id, std::string_view user_name,
                  std::string_view new_password) {
    // Hash and token are both derived before the transaction, as in add_account.
    const std::string hash = hash_password(new_password);
    const std::string token = list_token_for(user_name, new_password);
    sqlite::Transaction tx(db);
    db.prepare("UPDATE accounts SET password_hash = ?1, list_token = ?2 WHERE id = ?3")
        .bind(1, hash)
        .bind(2, token)
        .bind(3, account_id)
        .run();
    // An id with no row changes nothing, and the transaction is then not committed.
    if (db.changes() != 1) {
        return false;
    }
    tx.commit();
    return true;
}

}  // namespace qor::backend
