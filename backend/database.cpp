#include "backend/database.h"

namespace qor::backend {

sqlite::Database open_database(const std::string& path) {
    // SQLite's own default mode for a file it creates.
    constexpr unsigned kFileMode = 0644;
    sqlite::Database db = sqlite::Database::open_writable(path, kFileMode);
    // In WAL mode NORMAL loses at most the last commits on a power cut, never consistency; the
    // server commits on every page, and FULL would wait for the disk each time.
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("PRAGMA foreign_keys=ON");
    return db;
}

}  // namespace qor::backend
