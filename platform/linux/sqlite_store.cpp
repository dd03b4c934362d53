#include "platform/linux/sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/linux/damaged_file.h"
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

// A store that has both tables is left alone (every start reads this far); a fresh one gets
// them in one transaction, so its creation costs one sync rather than one per table, and a
// second client creating the same store at the same moment waits for the first instead of
// failing half-way.
void ensure_schema(sqlite::Database& db) {
    {
        // Ended before the transaction: a read left open would pin a snapshot that a creator
        // who got there first makes stale, and the write would then fail without waiting.
        sqlite::Statement tables = db.prepare(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', "
            "'vals')");
        if (tables.step() && tables.integer(0) == 2) {
            return;
        }
    }
    sqlite::Transaction tx(db);
    db.exec(schema);
    tx.commit();
}

// The database and the journal files SQLite keeps beside it.
const char* const companions[] = {"", "-wal", "-shm"};

// SQLite's own verdict on the file. Only "not a database" and "malformed" count: a busy or
// unreadable file is not damaged, and throwing its values away would lose them for nothing.
bool is_damaged(const std::string& path) {
    sqlite3* db = nullptr;
    const int mode =
        ::access(path.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.c_str(), &db, mode | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        // The last connection to close would otherwise checkpoint the journal into the file
        // and sync it three times, at every start, only for the store's own connection to open
        // the same files a moment later.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(
            db, "PRAGMA quick_check(1)",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
                return 0;
            },
            &verdict, nullptr);
    }
    sqlite3_close(db);
    if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT) {
        return true;
    }
    return rc == SQLITE_OK && verdict != "ok";
}

// Closes a file of ours to everyone its kind of store does not serve. A file of another user
// (the machine-wide store seen by a user) is left as it is.
void tighten_mode(const std::string& path, unsigned file_mode) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777 & ~file_mode) != 0 &&
        ::fchmod(fd, static_cast<mode_t>(st.st_mode & 0777 & file_mode)) != 0) {
        err = errno;
    }
    ::close(fd);
    if (err != 0) {
        throw StoreError("the settings file " + path +
                         " is open to other users: " + std::strerror(err));
    }
}

}  // namespace

std::string SqliteStore::default_user_path() {
    return user_config_folder() + "/qorclient/settings.db";
}

SqliteStore::SqliteStore(std::string user_path, std::string machine_path)
    // The user's preferences (and the protected password) are nobody else's business; the
    // machine-wide values are read by every user's client.
    : user_{std::move(user_path), 0700, 0600, std::nullopt},
      machine_{std::move(machine_path), 0755, 0644, std::nullopt} {}

void SqliteStore::examine(Root& r) {
    if (r.examined) {
        return;
    }
    struct stat st {};
    if (::lstat(r.path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            throw StoreError("cannot reach the settings file " + r.path + ": " +
                             std::strerror(errno));
        }
    } else if (!S_ISREG(st.st_mode)) {
        // A link would let whoever planted it choose where the preferences are read from and
        // written to.
        set_aside(r, st);
    } else {
        for (const char* suffix : companions) {
            tighten_mode(r.path + suffix, r.file_mode);
        }
        if (is_damaged(r.path)) {
            set_aside(r, st);
        }
    }
    r.examined = true;
}

void SqliteStore::set_aside(Root& r, const struct stat& judged) {
    const std::time_t now = std::time(nullptr);
    const int err = move_aside_damaged(r.path, judged, now);
    if (err == ENOENT || err == ESTALE) {
        return;  // another client set it aside first (and may have started the fresh one)
    }
    if (err != 0) {
        throw StoreError("the settings file " + r.path +
                         " is damaged and cannot be moved aside: " + std::strerror(err));
    }
    // The journal belongs to the old file: left here, SQLite would replay it into the new one.
    const std::string wal = r.path + "-wal";
    struct stat wal_st {};
    if (::lstat(wal.c_str(), &wal_st) == 0 && move_aside_damaged(wal, wal_st, now) != 0) {
        ::unlink(wal.c_str());
    }
    ::unlink((r.path + "-shm").c_str());
    damage_found_ = true;
}

bool SqliteStore::take_damage_notice() {
    std::lock_guard lock(mutex_);
    // Asking is a first use too, so the answer does not depend on what was read before.
    try {
        examine(user_);
    } catch (const StoreError&) {
        // The next read or write reports it.
    }
    return std::exchange(damage_found_, false);
}

sqlite::Database* SqliteStore::for_reading(Root& r) {
    if (!r.db) {
        examine(r);
        r.db = sqlite::Database::open_existing(r.path, sqlite::Database::Links::Refuse);
        if (!r.db) {
            return nullptr;
        }
        if (r.db->writable()) {
            ensure_schema(*r.db);
        }
    }
    return &*r.db;
}

sqlite::Database& SqliteStore::for_writing(Root& r) {
    if (!r.db || !r.db->writable()) {
        r.db.reset();
        examine(r);
        if (int err = make_folders(folder_of(r.path), r.folder_mode); err != 0) {
            throw StoreError("cannot create the folder of " + r.path + ": " + std::strerror(err));
        }
        r.db =
            sqlite::Database::open_writable(r.path, r.file_mode, sqlite::Database::Links::Refuse);
        // A setting once written stays written, even through a power cut.
        r.db->exec("PRAGMA synchronous=FULL");
        // The machine-wide store is read by users who cannot write its folder.
        r.db->keep_wal_files();
        ensure_schema(*r.db);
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
