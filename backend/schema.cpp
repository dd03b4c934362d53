/*
 * Creates every back-end table and index in one transaction, each with IF NOT EXISTS, so running
 * it again over an existing database changes nothing.
 */
#include "backend/schema.h"

namespace qor::backend {

void create_schema(sqlite::Database& db) {
    // Because the tables are created inside one transaction, a failure part way rolls back and
    // leaves either all of them or none.
    sqlite::Transaction tx(db);
    // Passwords are kept only as a slow salted hash plus the one-way line-list token the client
    // derives from them; nothing here gives the password back.
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    user_name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    list_token TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    free_test INTEGER NOT NULL DEFAULT 0,
    max_online INTEGER NOT NULL DEFAULT 1,
    disabled INTEGER NOT NULL DEFAULT 0,
    true_name TEXT NOT NULL DEFAULT '',
    mobile TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    chat TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    user_sid TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cards (
    id INTEGER PRIMARY KEY,
    number TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    days INTEGER NOT NULL,
    valid_until INTEGER,
    used_by INTEGER REFERENCES accounts(id),
    used_at INTEGER
);
CREATE TABLE IF NOT EXISTS areas (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    name_en TEXT NOT NULL,
    name_tw TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS lines (
    id INTEGER PRIMARY KEY,
    area_id INTEGER NOT NULL REFERENCES areas(id),
    name TEXT NOT NULL,
    name_en TEXT NOT NULL,
    name_tw TEXT NOT NULL,
    server TEXT NOT NULL,
    online_rate TEXT NOT NULL,
    l2tp INTEGER NOT NULL,
    type_code TEXT NOT NULL,
    info_mode TEXT NOT NULL DEFAULT 'own',
    dial_user TEXT NOT NULL DEFAULT '',
    dial_pass TEXT NOT NULL DEFAULT '',
    UNIQUE (area_id, name)
);
CREATE INDEX IF NOT EXISTS lines_by_server ON lines(server);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS live_sessions (
    unique_id TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id),
    server_ip TEXT NOT NULL,
    peer_ip TEXT NOT NULL,
    client_ip TEXT NOT NULL,
    xmit_bytes INTEGER NOT NULL,
    recv_bytes INTEGER NOT NULL,
    online_ms INTEGER NOT NULL,
    first_seen INTEGER NOT NULL,
    last_seen INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS live_sessions_by_account ON live_sessions(account_id, first_seen);
CREATE TABLE IF NOT EXISTS route_sets (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    position INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS route_set_routes (
    set_id INTEGER NOT NULL REFERENCES route_sets(id),
    position INTEGER NOT NULL,
    destination TEXT NOT NULL,
    mask TEXT NOT NULL,
    PRIMARY KEY (set_id, position)
);
)SQL");
    // Without this commit, the Transaction destructor rolls back and nothing is created.
    // route_set_routes has (set_id, position) as its key, and lines allow one name per area.
    tx.commit();
}

}  // namespace qor::backend
