#pragma once
// The main window's handlers for the routing mode controls: the mode selector `routetype`, the
// route-set list `com_game` and the three maintenance buttons. The window forwards its events here.

#include "hostnet/route_manager.h"
#include "platform/routing_table.h"
#include "platform/toolkit.h"
#include "ui/controls.h"

namespace qor {

struct RoutingModeControls {
    ComboBox& routetype;
    ComboBox& com_game;
};

class RoutingModeHandlers {
public:
    // `application_title` is the caption of every message box; it follows the interface language.
    RoutingModeHandlers(RouteManager& routes, RoutingModeControls controls, RoutingTable& routing,
                        Toolkit& toolkit, const text& application_title)
        : routes_(routes),
          controls_(controls),
          routing_(routing),
          toolkit_(toolkit),
          application_title_(application_title) {}

    void routetypeChange();
    void com_gameClick();
    void sButton1Click() { routes_.loadroutetable(); }
    void sButton2Click() { routes_.delroutetable(); }
    // Lists every adapter in message boxes, one fact per box.
    void sButton3Click();

private:
    RouteManager& routes_;
    RoutingModeControls controls_;
    RoutingTable& routing_;
    Toolkit& toolkit_;
    const text& application_title_;
};

// The design state of the routing controls: a hidden global-only selector, a disabled and
// empty route-set list, hidden buttons.
struct RoutingModeDesign {
    ComboBox& routetype;
    Label& sLabel5;
    ComboBox& com_game;
    Button& sButton1;
    Button& sButton2;
    Button& sButton3;
};
void apply_routing_design_state(const RoutingModeDesign& controls);

// Offers the route sets: the mode selector, shown with its label, lists the global mode first
// and then every set; the route-set list holds the sets. The global mode stays selected.
struct RoutingModeChoices {
    ComboBox& routetype;
    Label& sLabel5;
    ComboBox& com_game;
};
void offer_route_sets(const RoutingModeChoices& controls, const std::vector<text>& set_names,
                      const text& global_mode_name);

}  // namespace qor
