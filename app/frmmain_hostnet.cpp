// The main window's host-network parts: the route list's manager and mode handlers, the DNS
// configuration and the browser cleanup, with the hooks the window's creation, first show and
// close call.

#include "app/application.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "hostnet/browser_cleanup.h"
#include "hostnet/dns_config.h"
#include "hostnet/route_manager.h"
#include "hostnet/routing_mode_handlers.h"

namespace qor {

void Tfrmmain::create_host_network() {
    auto& platform = app.platform;
    routes_ = std::make_unique<RouteManager>(platform.routing, app.routerlist, app.route_sets,
                                             app.session.bypass_ip);
    routing_modes_ =
        std::make_unique<RoutingModeHandlers>(*routes_, RoutingModeControls{routetype, com_game},
                                              platform.routing, platform.toolkit, app.title);
    apply_routing_design_state(
        RoutingModeDesign{routetype, sLabel5, com_game, sButton1, sButton2, sButton3});
    dns_ =
        std::make_unique<DnsConfig>(platform.routing, platform.dns_servers, app.routerlist,
                                    app.dns_state, [this] { return connection_client_address(); });
    browser_cleanup_ = std::make_unique<BrowserCleanup>(platform.browser_data);

    routetype.on_change = [this] { routetypeChange(); };
    com_game.on_change = [this] { com_gameClick(); };
    sButton1.on_click = [this] { sButton1Click(); };
    sButton2.on_click = [this] { sButton2Click(); };
    sButton3.on_click = [this] { sButton3Click(); };

    hooks.create_routerlist = [this] { app.routerlist = Tmyrouters(); };
    hooks.remove_routes = [this] { routes_->delroutetable(); };
    hooks.getlocaldns = [this] { dns_->getlocaldns(); };
}

text Tfrmmain::connection_client_address() {
    if (!connection_ || app.connection.ras_handle == 0) {
        return {};
    }
    return connection_->ras_dialer.ClientAddress(app.connection.ras_handle);
}

void Tfrmmain::routetypeChange() {
    routing_modes_->routetypeChange();
}

void Tfrmmain::com_gameClick() {
    routing_modes_->com_gameClick();
}

void Tfrmmain::sButton1Click() {
    routing_modes_->sButton1Click();
}

void Tfrmmain::sButton2Click() {
    routing_modes_->sButton2Click();
}

void Tfrmmain::sButton3Click() {
    routing_modes_->sButton3Click();
}

}  // namespace qor
