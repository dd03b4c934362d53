#pragma once
// The demo data set: areas and lines of every kind on loopback addresses, accounts that show
// each login reply and cards that show each top-up reply.

#include <cstdint>
#include <ostream>

#include "backend/database.h"

namespace qor::backend {

// Fills an empty database; returns false (changing nothing) when the demo account exists.
bool seed_demo(sqlite::Database& db, std::int64_t now);

// What the demo data holds, for the person running the demo.
void describe_demo(std::ostream& out);

}  // namespace qor::backend
