#include "backend/live_sessions.h"

#include "backend/accounts.h"

namespace qor::backend {

StatusVerdict record_status(sqlite::Database& db, const StatusReport& r, std::int64_t now,
                            std::int64_t ttl) {
    const auto account = find_account(db, r.user_name);
    if (!account || r.unique_id.empty()) {
        return StatusVerdict::unknown;
    }
    sqlite::Transaction tx(db);
    db.prepare("DELETE FROM live_sessions WHERE account_id = ?1 AND last_seen < ?2")
        .bind(1, account->id)
        .bind(2, now - ttl)
        .run();
    db.prepare(
          "INSERT INTO live_sessions(unique_id, account_id, server_ip, peer_ip, client_ip, "
          "xmit_bytes, recv_bytes, online_ms, first_seen, last_seen) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9) "
          "ON CONFLICT(unique_id) DO UPDATE SET account_id = excluded.account_id, "
          "server_ip = excluded.server_ip, peer_ip = excluded.peer_ip, "
          "client_ip = excluded.client_ip, xmit_bytes = excluded.xmit_bytes, "
          "recv_bytes = excluded.recv_bytes, online_ms = excluded.online_ms, "
          "last_seen = excluded.last_seen")
        .bind(1, r.unique_id)
        .bind(2, account->id)
        .bind(3, r.server_ip)
        .bind(4, r.peer_ip)
        .bind(5, r.client_ip)
        .bind(6, r.xmit_bytes)
        .bind(7, r.recv_bytes)
        .bind(8, r.online_ms)
        .bind(9, now)
        .run();
    // Rank by arrival: a session's row keeps the rowid of its first report, and a new row's rowid
    // is above every row still in the table. Neither the clock's resolution nor the text of the
    // ids can let a later report overtake a session already online.
    auto earlier = db.prepare(
        "SELECT COUNT(*) FROM live_sessions o, live_sessions me "
        "WHERE me.unique_id = ?1 AND o.account_id = ?2 AND o.rowid < me.rowid");
    earlier.bind(1, r.unique_id).bind(2, account->id);
    earlier.step();
    const bool over = earlier.integer(0) >= account->max_online;
    if (over) {
        db.prepare("DELETE FROM live_sessions WHERE unique_id = ?1").bind(1, r.unique_id).run();
    }
    tx.commit();
    return over ? StatusVerdict::over_limit : StatusVerdict::ok;
}

}  // namespace qor::backend
