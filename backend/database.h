#pragma once
// The back end's connection to its database: created when missing, WAL, foreign keys enforced.

#include <string>

#include "platform/linux/sqlite/sqlite_database.h"

namespace qor::backend {

sqlite::Database open_database(const std::string& path);

}  // namespace qor::backend
