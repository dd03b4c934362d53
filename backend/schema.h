#pragma once
// The back end's tables. Created on first open; later opens leave existing data alone.

#include "backend/database.h"

namespace qor::backend {

void create_schema(sqlite::Database& db);

}  // namespace qor::backend
