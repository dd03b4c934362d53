#pragma once
// A fixed set of SQLite connections shared by the server threads. Each request borrows one for
// its whole exchange, so a transaction never spans two threads.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/database.h"

namespace qor::backend {

class DbPool {
public:
    // Opens the file (creating the schema) with `size` connections.
    DbPool(const std::string& path, std::size_t size);

    class Lease {
    public:
        Lease(DbPool& pool, std::unique_ptr<sqlite::Database> db)
            : pool_(pool), db_(std::move(db)) {}
        ~Lease() { pool_.give_back(std::move(db_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite::Database& operator*() { return *db_; }
        sqlite::Database* operator->() { return db_.get(); }

    private:
        DbPool& pool_;
        std::unique_ptr<sqlite::Database> db_;
    };

    Lease borrow();

private:
    void give_back(std::unique_ptr<sqlite::Database> db);

    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<sqlite::Database>> idle_;
};

}  // namespace qor::backend
