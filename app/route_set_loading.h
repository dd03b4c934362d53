#pragma once
// After the login: the route sets are gathered from their sources, the lines left out are told
// to the user once, the selectors offer the sets and the route list starts in the global mode.

#include <optional>
#include <vector>

#include "hostnet/route_sets.h"
#include "util/text.h"

namespace qor {

class Application;
class Tfrmmain;

void load_route_sets(Application& app, Tfrmmain& window);

// The user's route-set file as UTF-8 text; nullopt when there is none or it cannot be read.
std::optional<text> read_route_set_file(const text& path);

// One message for every line left out, in the interface language; empty when there is none.
text route_set_notice_text(const Application& app, const std::vector<RouteSetNotice>& notices);

}  // namespace qor
