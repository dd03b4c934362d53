/*
 * Reads and writes key/value rows of the settings table; the catalogue version is an integer kept
 * in that same table.
 */
#include "backend/settings.h"

namespace qor::backend {

std::string setting(sqlite::Database& db, std::string_view key, std::string_view fallback) {
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?1");
    st.bind(1, key);
    if (st.step()) {
        return st.text(0);
    }
    return std::string(fallback);
}

// An upsert, so calling it again with a key replaces the value rather than failing on the primary
// key.
void set_setting(sqlite::Database& db, std::string_view key, std::string_view value) {
    db.prepare(
          "INSERT INTO settings(key, value) VALUES(?1, ?2) "
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
}

std::int64_t catalogue_version(sqlite::Database& db) {
    // The value is stored as text, hence the CAST; a database that has never bumped it reads 0.
    auto st = db.prepare("SELECT CAST(value AS INTEGER) FROM settings WHERE key = ?1");
    st.bind(1, kCatalogueVersion);
    return st.step() ? st.integer(0) : 0;
}

void bump_catalogue_version(sqlite::Database& db) {
    // The first bump inserts 1 and later bumps add one, so the value goes 0, 1, 2 and so on.
    db.prepare(
          "INSERT INTO settings(key, value) VALUES(?1, '1') "
          "ON CONFLICT(key) DO UPDATE SET value = CAST(value AS INTEGER) + 1")
        .bind(1, kCatalogueVersion)
        .run();
}

}  // namespace qor::backend
