#include "platform/linux/sqlite_store.h"

#include "platform/linux/folders.h"
#include "platform/settings_path.h"

namespace qor::linux_impl {
namespace {

// Value kinds keep the registry's type numbers, so a stored file reads the same everywhere.
constexpr std::int64_t kind_text = 1;    // REG_SZ
constexpr std::int64_t kind_number = 4;  // REG_DWORD

const char* const schema =
    "CREATE TABLE IF NOT EXISTS keys(path TEXT PRIMARY KEY NOT NULL, shown TEXT NOT NULL) "
    "WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS vals(path TEXT NOT NULL, name TEXT NOT NULL, "
    "shown_name TEXT NOT NULL, kind INTEGER NOT NULL, value, PRIMARY KEY(path, name)) "
    "WITHOUT ROWID;";

}  // namespace

std::string SqliteStore::default_user_path() {
    return user_config_folder() + "/qorclient/settings.db";
}

SqliteStore::SqliteStore(std::string user_path, std::string machine_path)
    // The user's preferences (and the protected password) are nobody else's business; the
    // machine-wide values are read by every user's client.
    : user_{std::move(user_path), 0700, 0600, std::nullopt},
      machine_{std::move(machine_path), 0755, 0644, std::nullopt} {}

SqliteDatabase* SqliteStore::for_reading(Root& r) {
    if (!r.db) {
        r.db = SqliteDatabase::open_existing(r.path);
        if (!r.db) {
            return nullptr;
        }
        if (r.db->writable()) {
            r.db->exec(schema);
        }
    }
    return &*r.db;
}

SqliteDatabase& SqliteStore::for_writing(Root& r) {
    if (!r.db || !r.db->writable()) {
        r.db.reset();
        r.db = SqliteDatabase::open_writable(r.path, r.folder_mode, r.file_mode);
        r.db->exec(schema);
    }
    return *r.db;
}

bool SqliteStore::has_key(SqliteDatabase& db, const std::string& folded) {
    if (folded.empty()) {
        return true;
    }
    SqliteStatement q(db.handle(), "SELECT 1 FROM keys WHERE path = ?");
    return q.bind(1, folded).step();
}

bool SqliteStore::key_exists(RootKey root, text_view path) {
    std::lock_guard lock(mutex_);
    std::string folded = to_utf8(fold_key_path(path));
    if (folded.empty()) {
        return true;
    }
    SqliteDatabase* db = for_reading(root_of(root));
    if (db == nullptr) {
        return false;
    }
    return has_key(*db, folded);
}

void SqliteStore::create_key(RootKey root, text_view path) {
    std::lock_guard lock(mutex_);
    text folded = fold_key_path(path);
    if (folded.empty()) {
        return;
    }
    text shown(path);
    while (!shown.empty() && shown.front() == u'\\') {
        shown.erase(0, 1);
    }
    SqliteDatabase& db = for_writing(root_of(root));
    if (has_key(db, to_utf8(folded))) {
        return;
    }
    in_transaction(db, [&] {
        // Parents come into being with their child, as registry keys do.
        std::size_t p = 0;
        do {
            p = folded.find(u'\\', p + 1);
            std::size_t n = p == text::npos ? folded.size() : p;
            SqliteStatement one(db.handle(),
                                "INSERT OR IGNORE INTO keys(path, shown) VALUES(?, ?)");
            one.bind(1, to_utf8(folded.substr(0, n))).bind(2, to_utf8(shown.substr(0, n))).run();
        } while (p != text::npos);
    });
}

std::optional<StoreValue> SqliteStore::read(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    SqliteDatabase* db = for_reading(root_of(root));
    if (db == nullptr) {
        return std::nullopt;
    }
    SqliteStatement q(db->handle(), "SELECT kind, value FROM vals WHERE path = ? AND name = ?");
    q.bind(1, to_utf8(fold_key_path(path))).bind(2, to_utf8(fold_value_name(name)));
    if (!q.step()) {
        return std::nullopt;
    }
    if (q.column_int(0) == kind_number) {
        return StoreValue{static_cast<std::uint32_t>(q.column_int(1))};
    }
    return StoreValue{from_utf8(q.column_text(1))};
}

void SqliteStore::write(RootKey root, text_view path, text_view name, const StoreValue& value) {
    std::lock_guard lock(mutex_);
    SqliteDatabase& db = for_writing(root_of(root));
    std::string folded = to_utf8(fold_key_path(path));
    in_transaction(db, [&] {
        if (!has_key(db, folded)) {
            throw StoreError("the key \"" + to_utf8(path) + "\" does not exist");
        }
        SqliteStatement upsert(db.handle(),
                               "INSERT INTO vals(path, name, shown_name, kind, value) "
                               "VALUES(?, ?, ?, ?, ?) ON CONFLICT(path, name) DO UPDATE SET "
                               "shown_name = excluded.shown_name, kind = excluded.kind, "
                               "value = excluded.value");
        upsert.bind(1, folded).bind(2, to_utf8(fold_value_name(name))).bind(3, to_utf8(name));
        if (const auto* number = std::get_if<std::uint32_t>(&value)) {
            upsert.bind(4, kind_number).bind(5, static_cast<std::int64_t>(*number));
        } else {
            upsert.bind(4, kind_text).bind(5, to_utf8(std::get<text>(value)));
        }
        upsert.run();
    });
}

bool SqliteStore::delete_value(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    std::string folded = to_utf8(fold_key_path(path));
    std::string folded_name = to_utf8(fold_value_name(name));
    SqliteDatabase* existing = for_reading(r);
    if (existing == nullptr) {
        return false;
    }
    {
        SqliteStatement probe(existing->handle(), "SELECT 1 FROM vals WHERE path = ? AND name = ?");
        if (!probe.bind(1, folded).bind(2, folded_name).step()) {
            return false;
        }
    }
    SqliteDatabase& db = for_writing(r);
    SqliteStatement del(db.handle(), "DELETE FROM vals WHERE path = ? AND name = ?");
    del.bind(1, folded).bind(2, folded_name).run();
    return sqlite3_changes(db.handle()) > 0;
}

}  // namespace qor::linux_impl
