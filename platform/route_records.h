#pragma once
// Routes as the host-change journal holds them: the rows the client added, one a line. Written
// by whoever adds a route (the route list, the dial-up layer's way around the tunnel) and read
// back by the replay.

#include <optional>
#include <string>
#include <vector>

#include "platform/routing_table.h"

namespace qor {

std::string routes_undo_record(const std::vector<ForwardRow>& rows);
// Nothing when the record is damaged.
std::optional<std::vector<ForwardRow>> parse_routes_undo_record(const std::string& record);

}  // namespace qor
