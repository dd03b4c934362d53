/*
 * Loads the shipped sets, then the back end's reply, then the user's file when there is one,
 * merging each over the last. All three report their rejected lines into one notices list.
 */
#include "hostnet/route_set_sources.h"

namespace qor {

RouteSets merge_route_set_sources(const RouteSetSources& sources,
                                  std::vector<RouteSetNotice>& notices) {
    RouteSets merged = RouteSets::load(kShippedRouteSets, kShippedRouteSetName, notices);
    merged.merge(RouteSets::load(sources.backend_reply, kBackendRouteSetsSource, notices));
    if (sources.user_file) {
        merged.merge(RouteSets::load(*sources.user_file, sources.user_file_name, notices));
    }
    return merged;
}

}  // namespace qor
