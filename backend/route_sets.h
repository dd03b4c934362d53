#pragma once
// The provider's route sets: named lists of networks that the client keeps on the local gateway.
// Served after the login as INI text, one section per set, values "destination|mask".

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "backend/database.h"

namespace qor::backend {

// The client's route list has 2000 slots; a set never holds more.
inline constexpr std::size_t kMaxSetRoutes = 2000;

struct SetRoute {
    std::string destination;  // plain dotted quad
    std::string mask;         // plain dotted quad, a prefix
};

struct NetworkFile {
    std::vector<SetRoute> routes;
    std::vector<std::string> skipped;  // "line N: text (why)"
};

// A file of networks, one a line: "198.51.100.0/24", "198.51.100.0 255.255.255.0" or
// "198.51.100.0|255.255.255.0"; blank lines and "#" comments are skipped. A line that is no
// such network (or has bits outside its mask), and every line past the 2000th network, is left
// out and described in `skipped`.
NetworkFile read_network_file(std::istream& in);

// Replaces the routes of set `name` (created after the existing sets when new).
void replace_route_set(sqlite::Database& db, const std::string& name,
                       const std::vector<SetRoute>& routes);
// Removes set `name`; false when there is none.
bool remove_route_set(sqlite::Database& db, const std::string& name);

// Every set in its order, as UTF-8 INI text.
std::string render_route_sets(sqlite::Database& db);

}  // namespace qor::backend
