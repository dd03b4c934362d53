/*
 * Wraps one SQLite connection (Db), prepared statements over it (Statement) and a write
 * transaction (Transaction), turning every failing result into a DbError that carries SQLite's
 * message.
 */
#include "backend/sqlite_db.h"

namespace qor::backend {

namespace {
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    // A null handle has no error message to read, so a fixed text stands in for it.
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}
}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        fail(db, "prepare");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string_view may die right after bind
    // returns.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "bind");
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // An error result throws, and fail never returns, so step yields true only while a row is
    // ready.
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

std::string Statement::text(int column) const {
    // The text is fetched before the byte count, since asking for the text can convert the column;
    // a NULL column gives an empty string.
    const auto* p = sqlite3_column_text(stmt_, column);
    if (p == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Db::Db(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so a Db must not be used from two
    // threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string message = "cannot open database " + path;
        if (db_ != nullptr) {
            message += ": ";
            message += sqlite3_errmsg(db_);
            // sqlite3_open_v2 can hand back a handle even when it fails, so it is read for the
            // message and closed here.
            sqlite3_close(db_);
        }
        throw DbError(message);
    }
    // A locked database is retried for up to five seconds before a call fails with busy.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // SQLite applies foreign key checks per connection, so this runs on every open; WAL lets
    // readers proceed during a write.
    exec("PRAGMA foreign_keys=ON");
}

Db::~Db() {
    sqlite3_close(db_);
}

void Db::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "exec failed";
        sqlite3_free(error);
        throw DbError(message);
    }
}

Transaction::Transaction(Db& db) : db_(db) {
    // IMMEDIATE takes the write lock at the start, so a clash with another writer shows up here,
    // within the busy timeout, rather than part way through.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Without a commit, which includes the case of an exception, the work is rolled back; a COMMIT
    // that throws also leaves done_ false.
    if (!done_) {
        try {
            db_.exec("ROLLBACK");
        } catch (const DbError&) {
            // Nothing more can be done here; the connection rolls back on close anyway.
        }
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace qor::backend
