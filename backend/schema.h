#pragma once
// The back end's tables. Created on first open; later opens leave existing data alone.

#include "backend/sqlite_db.h"

namespace qor::backend {

void create_schema(Db& db);

}  // namespace qor::backend
