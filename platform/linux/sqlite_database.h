#pragma once
// A thin RAII layer over one SQLite connection and its statements. Every failure becomes a
// StoreError carrying SQLite's own message.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace qor::linux_impl {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::string_view value);
    SqliteStatement& bind(int index, std::int64_t value);
    // True while a row is available; false once the statement is done.
    bool step();
    void run() { step(); }
    int column_type(int index) const { return sqlite3_column_type(stmt_, index); }
    std::string column_text(int index) const;
    std::int64_t column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDatabase {
public:
    // Opens an existing database file for reading and writing, or read-only when that is all
    // the file allows. Returns nullopt when the file does not exist.
    static std::optional<SqliteDatabase> open_existing(const std::string& path);
    // Opens for writing, creating the folder (with `folder_mode`) and the file (with
    // `file_mode`) when missing.
    static SqliteDatabase open_writable(const std::string& path, unsigned folder_mode,
                                        unsigned file_mode);

    SqliteDatabase(SqliteDatabase&& other) noexcept : db_(other.db_), writable_(other.writable_) {
        other.db_ = nullptr;
    }
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    ~SqliteDatabase();

    sqlite3* handle() const { return db_; }
    bool writable() const { return writable_; }
    void exec(const char* sql);

private:
    SqliteDatabase(sqlite3* db, bool writable) : db_(db), writable_(writable) {}
    sqlite3* db_;
    bool writable_;
};

// Runs `work` in one immediate transaction: all of it lands, or none of it.
template <typename Work>
void in_transaction(SqliteDatabase& db, Work&& work) {
    db.exec("BEGIN IMMEDIATE");
    try {
        work();
        db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace qor::linux_impl
