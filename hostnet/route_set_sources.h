#pragma once
// Where the route sets come from, and in which order they are merged: the set shipped with the
// client first, then the provider's sets from the back end, then the user's own file. A set of a
// later source replaces a set of the same name from an earlier one, whole, so the provider can
// refine the shipped set and the user has the last word over both.

#include <optional>
#include <vector>

#include "hostnet/route_sets.h"
#include "util/text.h"

namespace qor {

// Shipped with the client: private and link-local networks stay on the local gateway, so the
// printer, the NAS and the router's own pages remain reachable while the tunnel is up.
inline constexpr char16_t kShippedRouteSetName[] = u"局域网直连";
inline constexpr char16_t kShippedRouteSets[] =
    u"[局域网直连]\n"
    u"private-10=10.0.0.0|255.0.0.0\n"
    u"private-172=172.16.0.0|255.240.0.0\n"
    u"private-192=192.168.0.0|255.255.0.0\n"
    u"link-local=169.254.0.0|255.255.0.0\n";

// Names the notices give the two outside sources.
inline constexpr char16_t kBackendRouteSetsSource[] = u"back end";

struct RouteSetSources {
    text backend_reply;             // empty: the back end offers no sets (or did not answer)
    std::optional<text> user_file;  // nullopt: the user has no file
    text user_file_name;            // how the notices name the user's file
};

// The merged store; every line left out is described in `notices`.
RouteSets merge_route_set_sources(const RouteSetSources& sources,
                                  std::vector<RouteSetNotice>& notices);

}  // namespace qor
