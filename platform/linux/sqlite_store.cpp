#include "platform/linux/sqlite_store.h"

#include "platform/linux/folders.h"
#include "platform/settings_path.h"

#include <cstring>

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

sqlite::Database* SqliteStore::for_reading(Root& r) {
    if (!r.db) {
        r.db = sqlite::Database::open_existing(r.path);
        if (!r.db) {
            return nullptr;
        }
        if (r.db->writable()) {
            r.db->exec(schema);
        }
    }
    return &*r.db;
}

sqlite::Database& SqliteStore::for_writing(Root& r) {
    if (!r.db || !r.db->writable()) {
        r.db.reset();
        if (int err = make_folders(folder_of(r.path), r.folder_mode); err != 0) {
            throw StoreError("cannot create the folder of " + r.path + ": " + std::strerror(err));
        }
        r.db = sqlite::Database::open_writable(r.path, r.file_mode);
        // A setting once written stays written, even through a power cut.
        r.db->exec("PRAGMA synchronous=FULL");
        // The machine-wide store is read by users who cannot write its folder.
        r.db->keep_wal_files();
        r.db->exec(schema);
    }
    return *r.db;
}

bool SqliteStore::has_key(sqlite::Database& db, const std::string& folded) {
    if (folded.empty()) {
        return true;
    }
    sqlite::Statement q = db.prepare("SELECT 1 FROM keys WHERE path = ?");
    return q.bind(1, folded).step();
}

bool SqliteStore::key_exists(RootKey root, text_view path) {
    std::lock_guard lock(mutex_);
    std::string folded = to_utf8(fold_key_path(path));
    if (folded.empty()) {
        return true;
    }
    sqlite::Database* db = for_reading(root_of(root));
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
    sqlite::Database& db = for_writing(root_of(root));
    if (has_key(db, to_utf8(folded))) {
        return;
    }
    sqlite::Transaction tx(db);
    // Parents come into being with their child, as registry keys do.
    std::size_t p = 0;
    do {
        p = folded.find(u'\\', p + 1);
        std::size_t n = p == text::npos ? folded.size() : p;
        sqlite::Statement one = db.prepare("INSERT OR IGNORE INTO keys(path, shown) VALUES(?, ?)");
        one.bind(1, to_utf8(folded.substr(0, n))).bind(2, to_utf8(shown.substr(0, n))).run();
    } while (p != text::npos);
    tx.commit();
}

std::optional<StoreValue> SqliteStore::read(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    sqlite::Database* db = for_reading(root_of(root));
    if (db == nullptr) {
        return std::nullopt;
    }
    sqlite::Statement q = db->prepare("SELECT kind, value FROM vals WHERE path = ? AND name = ?");
    q.bind(1, to_utf8(fold_key_path(path))).bind(2, to_utf8(fold_value_name(name)));
    if (!q.step()) {
        return std::nullopt;
    }
    if (q.integer(0) == kind_number) {
        return StoreValue{static_cast<std::uint32_t>(q.integer(1))};
    }
    return StoreValue{from_utf8(q.text(1))};
}

void SqliteStore::write(RootKey root, text_view path, text_view name, const StoreValue& value) {
    std::lock_guard lock(mutex_);
    sqlite::Database& db = for_writing(root_of(root));
    std::string folded = to_utf8(fold_key_path(path));
    sqlite::Transaction tx(db);
    if (!has_key(db, folded)) {
        throw StoreError("the key \"" + to_utf8(path) + "\" does not exist");
    }
    {
        sqlite::Statement upsert = db.prepare(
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
    }
    tx.commit();
}

bool SqliteStore::delete_value(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    std::string folded = to_utf8(fold_key_path(path));
    std::string folded_name = to_utf8(fold_value_name(name));
    sqlite::Database* existing = for_reading(r);
    if (existing == nullptr) {
        return false;
    }
    {
        sqlite::Statement probe =
            existing->prepare("SELECT 1 FROM vals WHERE path = ? AND name = ?");
        if (!probe.bind(1, folded).bind(2, folded_name).step()) {
            return false;
        }
    }
    sqlite::Database& db = for_writing(r);
    sqlite::Statement del = db.prepare("DELETE FROM vals WHERE path = ? AND name = ?");
    del.bind(1, folded).bind(2, folded_name).run();
    return db.changes() > 0;
}

}  // namespace qor::linux_impl
