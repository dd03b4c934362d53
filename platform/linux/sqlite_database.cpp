/*
 * Wraps one SQLite connection and its prepared statements so that every failure surfaces as a
 * StoreError carrying SQLite's message. Both open functions build a SqliteDatabase around a raw
 * handle with a 5-second busy time-out; open_writable first creates the folder and the file so it
 * controls their modes, then switches the connection to WAL with full syncs. Statements are
 * prepared on the database's handle and finalized by their own destructor. A statement still alive
 * when its database closes keeps sqlite3_close from closing the connection.
 */
#include "platform/linux/sqlite_database.h"

#include "platform/linux/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::linux_impl {
namespace {

// Builds the message from the connection's last error; a null handle gives the fixed text instead
// of a call to sqlite3_errmsg.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// The explicit byte length lets the SQL come from a string_view with no terminating NUL;
// sqlite3_prepare_v2 leaves stmt_ null on error, and a throwing constructor runs no destructor.
SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        fail(db, "cannot prepare a statement");
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the caller's string may be a temporary
    // that dies before step() runs.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "cannot bind a value");
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "cannot bind a value");
    }
    return *this;
}

// Any result other than a row or the end, such as SQLITE_BUSY after the 5-second time-out, throws;
// fail never returns, so no value is needed after it.
bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "settings store");
}

std::string SqliteStatement::column_text(int index) const {
    // Text is fetched before its byte count, so the count refers to the converted text; a NULL
    // column gives a null pointer and so an empty string, and the explicit length keeps embedded
    // NULs.
    const unsigned char* s = sqlite3_column_text(stmt_, index);
    int n = sqlite3_column_bytes(stmt_, index);
    return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s), n);
}

std::optional<SqliteDatabase> SqliteDatabase::open_existing(const std::string& path) {
    struct stat st {};
    // stat tells a missing file (nullopt) apart from one that exists but cannot be reached, which
    // throws; the open flags never include SQLITE_OPEN_CREATE, so no file is made here.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw StoreError("cannot reach the settings store " + path + ": " + std::strerror(errno));
    }
    // Write permission decides the mode up front, so a file that is readable but not writable by
    // this user opens read-only instead of failing.
    bool writable = ::access(path.c_str(), W_OK) == 0;
    sqlite3* db = nullptr;
    int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        // SQLite may hand back a handle even on failure; it is closed only after its message is
        // copied, since that text belongs to the handle.
        sqlite3_close(db);
        throw StoreError("cannot open the settings store " + path + ": " + message);
    }
    // Wrapped at once, so from here on the handle has an owner that closes it.
    SqliteDatabase out(db, writable);
    // A step that meets a lock held by another connection waits up to 5000 ms before it reports
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return out;
}

SqliteDatabase SqliteDatabase::open_writable(const std::string& path, unsigned folder_mode,
                                             unsigned file_mode) {
    if (int err = make_folders(folder_of(path), folder_mode); err != 0) {
        throw StoreError("cannot create the folder of " + path + ": " + std::strerror(err));
    }
    // SQLite would create the file with its own default mode; making it first fixes the mode,
    // and the journal files SQLite adds later copy it.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, file_mode);
    if (fd < 0) {
        throw StoreError("cannot write the settings store " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StoreError("cannot open the settings store " + path + ": " + message);
    }
    SqliteDatabase out(db, true);
    sqlite3_busy_timeout(db, 5000);
    // WAL: a writer killed half-way leaves the last committed state readable.
    out.exec("PRAGMA journal_mode=WAL");
    // FULL syncs at every commit, so a committed write survives a power cut and not only a crash.
    out.exec("PRAGMA synchronous=FULL");
    // Keeping the WAL files after the last writer closes lets a reader without write access to
    // the folder (a user's client reading the machine-wide store) still open the database.
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    return out;
}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    // The old connection is closed before the other's is taken; the self check keeps a self-move
    // from closing the handle it would then keep, and the null left in the moved-from object makes
    // its later close do nothing.
    if (this != &other) {
        sqlite3_close(db_);
        db_ = other.db_;
        writable_ = other.writable_;
        other.db_ = nullptr;
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(db_);
}

void SqliteDatabase::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(db_, "settings store");
    }
}

}  // namespace qor::linux_impl
