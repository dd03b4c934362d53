#include "platform/linux/sqlite/sqlite_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qor::sqlite {
namespace {

// Writers wait this long for each other before a statement fails as busy.
constexpr int kBusyTimeoutMs = 5000;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw Error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

std::string file_of(sqlite3* db) {
    const char* name = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
    return name != nullptr && *name != '\0' ? name : "database";
}

sqlite3* open_connection(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw Error("cannot open the database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        fail(db, "cannot prepare a statement");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "cannot bind a value");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "cannot bind a value");
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "cannot bind a value");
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
    fail(db_, file_of(db_));
}

void Statement::run() {
    while (step()) {
    }
}

std::string Statement::text(int column) const {
    const unsigned char* s = sqlite3_column_text(stmt_, column);
    if (s == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(s),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

namespace {

int link_flag(Database::Links links) {
    return links == Database::Links::Refuse ? SQLITE_OPEN_NOFOLLOW : 0;
}

}  // namespace

std::optional<Database> Database::open_existing(const std::string& path, Links links) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw Error("cannot reach the database " + path + ": " + std::strerror(errno));
    }
    const bool writable = ::access(path.c_str(), W_OK) == 0;
    const int mode = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    return Database(open_connection(path, mode | link_flag(links)), writable);
}

Database Database::open_writable(const std::string& path, unsigned file_mode, Links links) {
    // SQLite would create the file with its own default mode; making it first fixes the mode,
    // and the journal files SQLite adds later copy it. An existing file is not opened here:
    // closing a descriptor of it would drop every lock this process holds on it, those of its
    // other connections included, and another process would then take itself for the last user
    // and reset the write-ahead log under them. O_EXCL never follows a link; an existing link is
    // refused by SQLite's own no-follow flag.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, file_mode);
    const bool created = fd >= 0;
    if (created) {
        ::close(fd);
    } else if (errno != EEXIST || ::access(path.c_str(), R_OK | W_OK) != 0) {
        throw Error("cannot write the database " + path + ": " + std::strerror(errno));
    }
    Database out(open_connection(path, SQLITE_OPEN_READWRITE | link_flag(links)), true);
    // WAL: a writer killed half-way leaves the last committed state readable, and readers do
    // not wait for writers.
    if (created) {
        // The switch writes the new, empty file's header through a rollback journal with four
        // syncs. A power cut before it lands leaves an empty or unreadable file that held
        // nothing yet (and an unreadable one is set aside and started afresh), so the switch
        // of a file made this moment goes unsynced; the durability chosen for the data is
        // restored right after it.
        std::int64_t chosen = 2;  // FULL, SQLite's own default
        {
            Statement level = out.prepare("PRAGMA synchronous");
            if (level.step()) {
                chosen = level.integer(0);
            }
        }
        out.exec("PRAGMA synchronous=OFF");
        out.exec("PRAGMA journal_mode=WAL");
        const std::string restore = "PRAGMA synchronous=" + std::to_string(chosen);
        out.exec(restore.c_str());
    } else {
        out.exec("PRAGMA journal_mode=WAL");
    }
    return out;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = other.db_;
        writable_ = other.writable_;
        other.db_ = nullptr;
    }
    return *this;
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(db_, file_of(db_));
    }
}

void Database::keep_wal_files() {
    int keep = 1;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        // Nothing more can be done if this fails; the connection rolls back on close anyway.
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace qor::sqlite
