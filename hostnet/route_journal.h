#pragma once
// Routes as the host-change journal holds them (the record format is the platform's, shared
// with the dial-up layer), and how to take them out again.

#include <string>
#include <vector>

#include "platform/route_records.h"
#include "platform/routing_table.h"

namespace qor {

// Deletes every row of the host's table with a recorded destination, mask and next hop; true
// when none is left afterwards.
bool undo_routes(RoutingTable& routing, const std::string& record);

}  // namespace qor
