#pragma once
// Routes as the host-change journal holds them: the rows the client added, one a line, and how
// to take them out again.

#include <string>
#include <vector>

#include "platform/routing_table.h"

namespace qor {

std::string routes_undo_record(const std::vector<ForwardRow>& rows);
// Nothing when the record is damaged.
std::optional<std::vector<ForwardRow>> parse_routes_undo_record(const std::string& record);
// Deletes every row of the host's table with a recorded destination, mask and next hop; true
// when none is left afterwards.
bool undo_routes(RoutingTable& routing, const std::string& record);

}  // namespace qor
