#pragma once
// Builds the route list (global mode or a named route set) and applies it to or removes it from
// the host's routing table. The main window owns the list; this class is handed it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hostnet/route_list.h"
#include "hostnet/route_sets.h"
#include "platform/host_journal.h"
#include "platform/routing_table.h"
#include "util/text.h"

namespace qor {

class RouteManager {
public:
    // `bypass_ip` is the session's back-end address that must stay on the local gateway. The
    // routes added are written to `journal`, when given, before they are added.
    RouteManager(RoutingTable& routing, Tmyrouters& routerlist, const RouteSets& route_sets,
                 const text& bypass_ip, HostJournal* journal = nullptr)
        : routing_(routing),
          routerlist_(routerlist),
          route_sets_(route_sets),
          bypass_ip_(bypass_ip),
          journal_(journal) {}

    // The next hop of the lowest-destination row (normally the default route); empty when the
    // table cannot be read or is empty.
    text local_gateway();

    // Rebuilds the list as the one host route for `bypass_ip`; the argument is not used.
    void makeglobalroute(const text& unused);
    // Rebuilds the list from the route set `name`; an empty name changes nothing.
    void makerouteset(const text& name);

    // Adds every route in use to the host's table, on the local gateway's interface.
    void loadroutetable();
    // Deletes every row of the host's table that is a listed route: destination, mask and
    // next hop.
    void delroutetable();

private:
    RoutingTable& routing_;
    Tmyrouters& routerlist_;
    const RouteSets& route_sets_;
    const text& bypass_ip_;
    HostJournal* journal_;
    // The journal entries of the routes added and not yet taken out, with what they added.
    std::vector<std::pair<std::uint64_t, std::string>> journaled_;
};

}  // namespace qor
