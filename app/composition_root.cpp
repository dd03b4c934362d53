/*
 * Builds every subsystem of the main window and ties its control, menu and timer events to the
 * window's handlers. compose_main_window runs the parts in a fixed order. The line browser comes
 * first, because its line delays object is handed by pointer to the browser and by reference to
 * the speed test. Next comes the host network, whose routes, DNS config, browser cleanup and
 * safeguards the connection ports reach through the window. The connection, tray and main menu
 * follow. The lambdas capture the application and window by reference, so both must outlive the
 * subsystems.
 */
#include "app/composition_root.h"

#include "app/application.h"
#include "app/browser_notice.h"
#include "app/form1.h"
#include "app/form7.h"
#include "app/frmmain.h"
#include "app/main_menu.h"
#include "app/route_set_loading.h"
#include "app/tray_menu.h"
#include "catalogue/batch_speed_test.h"
#include "catalogue/line_browser.h"
#include "catalogue/line_delays.h"
#include "connection/connection_controller.h"
#include "connection/session_upkeep.h"
#include "hostnet/browser_cleanup.h"
#include "hostnet/dns_config.h"
#include "hostnet/route_manager.h"
#include "hostnet/routing_mode_handlers.h"
#include "hostnet/tunnel_safeguards.h"

namespace qor {

namespace {

// LineDelays is created before the browser, which keeps its raw pointer; compose_speed_test later
// dereferences the same object, so this function must run first.
void compose_line_browser(Application& app, Tfrmmain& w) {
    auto& platform = app.platform;
    w.subsystems.line_delays = std::make_unique<LineDelays>();
    w.subsystems.browser = std::make_unique<LineBrowser>(
        LineBrowserControls{w.AreaTxt2, w.AreaTxt, w.IPAddrTxt, w.com_game, w.linenametxt, w.vt1,
                            w.linelabel, w.sb},
        LineBrowserPorts{app.messenger, app.session, platform.store, platform.http, platform.loop,
                         platform.deployment, app.batch_testing, w.subsystems.line_delays.get()});
    w.AreaTxt2.on_change = [&w] { w.AreaTxt2Change(); };
    w.linenamesearch.on_click = [&w] { w.linenamesearchClick(); };
    w.N14.on_click = [&w] { w.N14Click(); };
    w.N19.on_click = [&w] { w.N19Click(); };
}

void compose_speed_test(Application& app, Tfrmmain& w) {
    // The speed test shares the batch_testing flag with the line browser and reads the same line
    // delays object.
    w.subsystems.speed_test = std::make_unique<BatchSpeedTest>(
        BatchSpeedTestControls{w, w.IPAddrTxt, w.btn_speed, w.vt1, w.lbl_info, w.datalabel,
                               w.Timer1},
        BatchSpeedTestPorts{app.messenger, app.platform.loop, app.platform.icmp, app.batch_testing,
                            *w.subsystems.line_delays, app.platform.deployment.scramble});
    w.subsystems.form1 = std::make_unique<TForm1>(app, w);
    w.btn_speed.on_click = [&w] { w.btn_speedClick(); };
    w.cesu.on_click = [&w] { w.cesuClick(); };
    w.N17.on_click = [&w] { w.N17Click(); };
    w.Timer1.set_on_tick([&w] { w.Timer1Timer(); });
    // The hook lets the window stop the batch's ping thread through the speed test object it owns,
    // without holding the speed test itself.
    w.hooks.stop_ping_thread = [&w] { w.subsystems.speed_test->stop_ping_thread(); };
}

void compose_host_network(Application& app, Tfrmmain& w) {
    auto& platform = app.platform;
    auto& subsystems = w.subsystems;
    // The route manager works on the application's route list and named route sets, and it is
    // given the session's bypass address and the host journal.
    subsystems.routes =
        std::make_unique<RouteManager>(platform.routing, app.routerlist, app.route_sets,
                                       app.session.bypass_ip, &platform.host_journal);
    subsystems.routing_modes = std::make_unique<RoutingModeHandlers>(
        *subsystems.routes, RoutingModeControls{w.routetype, w.com_game}, platform.routing,
        platform.toolkit, app.title);
    apply_routing_design_state(
        RoutingModeDesign{w.routetype, w.sLabel5, w.com_game, w.sButton1, w.sButton2, w.sButton3});
    // The VPN adapter is the one holding the dial's client address.
    subsystems.dns = std::make_unique<DnsConfig>(
        platform.routing, platform.dns_servers, app.routerlist, app.dns_state,
        [&w]() -> text {
            // Before any connection exists, the lambda returns an empty address instead of
            // dereferencing a null connection.
            return w.connection() != nullptr ? w.connection()->client_address() : text{};
        },
        &platform.host_journal);
    subsystems.browser_cleanup = std::make_unique<BrowserCleanup>(platform.browser_data);
    subsystems.safeguards = std::make_unique<TunnelSafeguards>(
        platform.host_journal, platform.tunnel_dns, platform.ipv6_guard);
    // The user's servers for the VPN adapter are the tunnel's resolver's, in place of the far
    // end's.
    subsystems.dns->vpn_servers = [&w](const text& adapter, const text& servers) {
        // The adapter name is converted to UTF-8 and the server text split into a list, the forms
        // the safeguards take.
        w.subsystems.safeguards->choose_servers(to_utf8(adapter), dns_server_list(servers));
    };
    // The cleanup reports running browsers after it has run; the balloon only tells the user and
    // repeats nothing.
    subsystems.browser_cleanup->on_browsers_running = [&app](const std::vector<text>& profiles) {
        tell_browsers_running(app, profiles);
    };

    w.routetype.on_change = [&w] { w.routetypeChange(); };
    w.com_game.on_change = [&w] { w.com_gameClick(); };
    w.sButton1.on_click = [&w] { w.sButton1Click(); };
    w.sButton2.on_click = [&w] { w.sButton2Click(); };
    w.sButton3.on_click = [&w] { w.sButton3Click(); };

    // Assigning a fresh Tmyrouters drops every earlier entry before the route sets are loaded
    // again.
    w.hooks.create_routerlist = [&app, &w] {
        app.routerlist = Tmyrouters();
        load_route_sets(app, w);
    };
    w.hooks.remove_routes = [&w] { w.routes().delroutetable(); };
    w.hooks.getlocaldns = [&w] { w.dns().getlocaldns(); };
    // The safeguards are undone first, and the local DNS servers are put back after them, each
    // time the hook is called.
    w.hooks.restore_host = [&w] {
        w.subsystems.safeguards->restore_all();
        w.dns().put_back_local();
    };
}

}  // namespace

// The ports follow the field order of ConnectionPorts. The lambdas reach the route manager and
// browser cleanup through the window at call time, so they use whichever instances the window
// holds then. The one empty entry leaves that port unset.
ConnectionPorts connection_ports(Application& app, Tfrmmain& w) {
    auto& platform = app.platform;
    return ConnectionPorts{platform.loop,
                           app.messenger,
                           platform.store,
                           platform.http,
                           platform.deployment,
                           platform.dialup,
                           platform.hotkeys,
                           platform.processes,
                           platform.services,
                           [&w] { w.routes().loadroutetable(); },
                           [&w] { w.routes().delroutetable(); },
                           [&w] { w.browser_cleanup().clearcookies(); },
                           [&w] { w.browser_cleanup().clearurlcache(); },
                           {},
                           [&app, &w] {
                               // IPv6 is guarded only while the stored setting has it enabled;
                               // otherwise the callback does nothing.
                               if (ipv6_guard_enabled(app.platform.store)) {
                                   w.subsystems.safeguards->guard_ipv6();
                               }
                           },
                           [&platform, &w](RasHandle handle) {
                               // The servers the far end assigned, through its interface.
                               const auto link = platform.dialup.GetProjection(handle);
                               if (link) {
                                   w.subsystems.safeguards->resolve_through(
                                       to_utf8(link->interface_name),
                                       dns_server_list(link->dns_servers));
                               }
                           },
                           [&w](bool over) {
                               auto& safeguards = *w.subsystems.safeguards;
                               safeguards.restore_dns();
                               // DNS is restored on every call, while IPv6 is lifted only when the
                               // flag says the connection is over.
                               if (over) {
                                   safeguards.lift_ipv6();
                               }
                           }};
}

void attach_connection(Application& app, Tfrmmain& w, ConnectionPorts ports) {
    // The old connection and its upkeep let go of the timers before the new ones take them.
    w.subsystems.upkeep.reset();
    w.subsystems.connection.reset();
    // The upkeep speaks to the back end and the user through the same ports as the connection.
    EventLoop& loop = ports.loop;
    const Messenger& messenger = ports.messenger;
    const HttpServices http = ports.http;
    const Deployment& deployment = ports.deployment;
    w.subsystems.connection = std::make_unique<ConnectionController>(
        ConnectionControls{w,
                           w.AreaTxt2,
                           w.IPAddrTxt,
                           w.routetype,
                           w.com_game,
                           w.rb_pptp,
                           w.rb_lp2p,
                           w.sCheckBox1,
                           w.btn_conn,
                           w.btn_disconn,
                           w.btn_speed,
                           w.cesu,
                           w.linenametxt,
                           w.linenamesearch,
                           w.vt1,
                           w.statuslabel,
                           w.protocollabel,
                           w.linelabel,
                           w.datalabel,
                           w.StatusBar1,
                           w.StatusBar1Panel2},
        ConnectionTimers{w.Timer2, w.dialupstatus, w.dialupcheck, w.rast12, w.autodialstatus,
                         w.autochangeline, w.onechangetime, w.statuscheck, w.datecheck},
        ConnectionRecords{app.connection, app.session, app.settings, app.expiry_notice_count},
        std::move(ports));
    // The upkeep shares the controller's RAS entry, dialer and stats. It must therefore be built
    // after the controller and reset before it, as the start of this function does.
    ConnectionController& c = *w.subsystems.connection;
    w.subsystems.upkeep = std::make_unique<SessionUpkeep>(
        UpkeepControls{w.statuslabel}, UpkeepTimers{w.statuscheck, w.datecheck, w.vercheck},
        UpkeepRecords{app.connection, app.session, app.expiry_notice_count},
        UpkeepPorts{loop, messenger, http, deployment, c.ras_entry, c.ras_dialer, c.ras_stats,
                    [&w] { w.btn_disconnClick(); }});
    w.hooks.hangup_entry = [&w] { w.hangup_entry(); };
    w.btn_conn.on_click = [&w] { w.btn_connClick(); };
    w.N5.on_click = [&w] { w.btn_connClick(); };
    w.N18.on_click = [&w] { w.N18Click(); };
    w.btn_conn2.on_click = [&w] { w.btn_conn2Click(); };
    w.btn_disconn.on_click = [&w] { w.btn_disconnClick(); };
    w.N6.on_click = [&w] { w.btn_disconnClick(); };
    // The protocol radio buttons go straight to the controller rather than through a window
    // handler.
    w.rb_lp2p.on_click = [&c] { c.rb_lp2pClick(); };
    w.rb_pptp.on_click = [&c] { c.rb_pptpClick(); };
    w.L2TPQ1.on_click = [&w] { w.L2TPQ1Click(); };
    w.onechangeline.on_click = [&w] { w.onechangelineClick(); };
}

// The connection's ports reach the host-network subsystems, so compose_host_network must run
// before connection_ports and attach_connection.
void compose_main_window(Application& app, Tfrmmain& w) {
    compose_line_browser(app, w);
    compose_speed_test(app, w);
    compose_host_network(app, w);
    attach_connection(app, w, connection_ports(app, w));
    attach_tray_menu(w);
    attach_main_menu(app, w);
    w.N15.on_click = [&app] { open_preferences(app); };
    w.N16.on_click = [&app] { open_preferences(app); };
    w.hooks.release_hotkey = [&app] { release_hotkey(app.platform.hotkeys, app.settings); };
}

}  // namespace qor
