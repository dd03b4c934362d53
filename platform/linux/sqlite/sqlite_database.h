#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements with bound parameters only,
// and immediate transactions so that concurrent writers queue on the busy time-out instead of
// failing half-way. The client's settings store and the reference back end both sit on it; each
// chooses its own durability and file modes on top.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace qor::sqlite {

// Carries SQLite's own message. A StoreError, because that is the one failure the settings
// store's callers are promised.
struct Error : StoreError {
    using StoreError::StoreError;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as SQLite numbers them.
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind_null(int index);

    // True while a row is available; false once the statement is done.
    bool step();
    // Runs a statement to its end, rows or not.
    void run();

    std::string text(int column) const;
    std::int64_t integer(int column) const;
    bool is_null(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    // Whether a link at the database's path is followed or refused (Error).
    enum class Links { Follow, Refuse };

    // Opens an existing database file for reading and writing, or read-only when that is all
    // the file allows. Returns nullopt when the file does not exist.
    static std::optional<Database> open_existing(const std::string& path,
                                                 Links links = Links::Follow);
    // Opens for writing in WAL mode, creating the file with `file_mode` when it is missing. The
    // folder must exist.
    static Database open_writable(const std::string& path, unsigned file_mode,
                                  Links links = Links::Follow);

    Database(Database&& other) noexcept : db_(other.db_), writable_(other.writable_) {
        other.db_ = nullptr;
    }
    Database& operator=(Database&& other) noexcept;
    ~Database();

    sqlite3* handle() const { return db_; }
    bool writable() const { return writable_; }
    void exec(const char* sql);
    Statement prepare(std::string_view sql) { return Statement(db_, sql); }
    // Rows changed by the last statement on this connection.
    int changes() const { return sqlite3_changes(db_); }
    std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
    // Keeps the WAL files after the last writer closes, so that a reader without write access
    // to the folder can still open the database.
    void keep_wal_files();

private:
    Database(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
    sqlite3* db_;
    bool writable_;
};

// BEGIN IMMEDIATE on construction; rolls back unless commit() ran, so all of the work lands or
// none of it.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace qor::sqlite
