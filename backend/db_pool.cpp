/*
 * Holds a fixed number of open connections. borrow blocks with no timeout until one is idle and
 * hands it out in a Lease, whose destructor returns it and wakes one waiter.
 */
#include "backend/db_pool.h"

#include "backend/schema.h"

namespace qor::backend {

DbPool::DbPool(const std::string& path, std::size_t size) {
    auto first = std::make_unique<sqlite::Database>(open_database(path));
    // Only the first connection creates the schema, and it does so before the others are opened.
    create_schema(*first);
    idle_.push_back(std::move(first));
    for (std::size_t i = 1; i < size; ++i) {
        idle_.push_back(std::make_unique<sqlite::Database>(open_database(path)));
    }
}

DbPool::Lease DbPool::borrow() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty(); });
    auto db = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(db));
}

void DbPool::give_back(std::unique_ptr<sqlite::Database> db) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(db));
    }
    available_.notify_one();
}

}  // namespace qor::backend
