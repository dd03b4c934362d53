#include "connect_command.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "dial_session.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/pppd/l2tp_availability.h"
#include "platform/linux/realtime_event_loop.h"
#include "platform/wait_pumping.h"
#include "programs/common/host_platform.h"
#include "programs/common/simulated_platform.h"
#include "refusal_reporting_dialup.h"
#include "sim/sim_host.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor::test_mode {

namespace {

struct ConnectOptions {
    std::string deployment_file;
    std::string backend;  // host:port of the back end, over the deployment's addresses
    std::string login;
    std::string password;
    std::string area;
    std::string line;
    bool l2tp = false;
    std::string service = "pppd";
    std::string sim_scenario;
    // Read as the user's route-set file; the set is then chosen in the mode selector.
    std::string route_sets_file;
    std::string route_set;
    int connect_limit_ms = 30000;
    int hold_ms = 0;  // 0: until SIGINT or SIGTERM
    bool redial = false;
};

}  // namespace

const char* connect_usage() {
    return "usage: qorctl test connect --login NAME --password-stdin --area AREA --line LINE\n"
           "         [--protocol pptp|l2tp] [--backend HOST:PORT] [--deployment FILE]\n"
           "         [--hold-ms MS] [--connect-limit-ms MS] [--redial] [--service "
           "pppd|helper|sim]\n"
           "         [--sim-scenario FILE] [--route-sets FILE --route-set NAME]\n"
           "With pppd the host's routes, DNS and IPv6 guard change while connected and are\n"
           "written down first under /run/qorclient; the next start puts back what a killed\n"
           "run left. With helper the dial-up, routes, DNS servers, services and those\n"
           "safeguards go through qor-helperd, as the desktop client's do when it is not root.\n"
           "Prints STATUS (the window's status line), MESSAGE (message boxes), DIALUP (a refused\n"
           "entry, credentials or dial call: code and text), CONNECTED, TRAFFIC, DROPPED,\n"
           "RECONNECTED, IDLE. Exit status: 0 connected and disconnected, 2 usage, 3 not decided\n"
           "in time, 4 login or connection failed.\n";
}

namespace {

std::optional<ConnectOptions> parse(int argc, char** argv, std::string& error) {
    ConnectOptions o;
    bool have_password = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password-stdin") {
            have_password = static_cast<bool>(std::getline(std::cin, o.password));
            continue;
        }
        if (arg == "--redial") {
            o.redial = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string v = argv[++i];
        if (arg == "--deployment") {
            o.deployment_file = v;
        } else if (arg == "--backend") {
            o.backend = v;
        } else if (arg == "--login") {
            o.login = v;
        } else if (arg == "--area") {
            o.area = v;
        } else if (arg == "--line") {
            o.line = v;
        } else if (arg == "--protocol" && (v == "pptp" || v == "l2tp")) {
            o.l2tp = v == "l2tp";
        } else if (arg == "--service") {
            o.service = v;
        } else if (arg == "--sim-scenario") {
            o.sim_scenario = v;
        } else if (arg == "--route-sets") {
            o.route_sets_file = v;
        } else if (arg == "--route-set") {
            o.route_set = v;
        } else if (arg == "--hold-ms" || arg == "--connect-limit-ms") {
            const auto ms = to_int(from_utf8(v));
            if (!ms || *ms < 0 || *ms > 86400000) {
                error = arg + " needs a number of milliseconds";
                return std::nullopt;
            }
            (arg == "--hold-ms" ? o.hold_ms : o.connect_limit_ms) = static_cast<int>(*ms);
        } else {
            error = "unknown argument '" + arg + " " + v + "'";
            return std::nullopt;
        }
    }
    if (o.login.empty() || !have_password || o.area.empty() || o.line.empty()) {
        error = "--login, a password, --area and --line are required";
        return std::nullopt;
    }
    if (!o.route_set.empty() && o.route_sets_file.empty()) {
        error = "--route-set needs --route-sets FILE";
        return std::nullopt;
    }
    return o;
}

// The stand-ins' platform with the host's side from `host`: routes, DNS servers, the tunnel's
// safeguards and the journal (the host's own with pppd, qor-helperd's with the helper, stand-ins
// with the simulated service). The system services too when they go through the helper, as the
// desktop client's do when it is not root; in this process they stay stand-ins, so a test run
// restarts no service of the machine. Processes and the user's identity always stay stand-ins.
Platform over_host(const Platform& base, linux_impl::HostPlatform& host) {
    return Platform{base.loop,          base.toolkit,
                    base.http,          base.store,
                    base.secrets,       base.deployment,
                    base.traditional,   host.routing(),
                    host.dns_servers(), base.browser_data,
                    base.dialup,        base.hotkeys,
                    base.processes,     host.through_helper() ? host.services() : base.services,
                    base.icmp,          base.identity,
                    host.journal(),     host.tunnel_dns(),
                    host.ipv6_guard()};
}

// Prints what the user would read as it changes: the status line, message boxes, traffic.
class WindowReporter {
public:
    WindowReporter(const Tfrmmain* window, const sim::RecordingToolkit& toolkit)
        : w_(window), toolkit_(toolkit) {}
    void set_window(const Tfrmmain* window) { w_ = window; }
    void report() {
        for (; shown_ < toolkit_.messages.size(); ++shown_) {
            std::cout << "MESSAGE " << to_utf8(toolkit_.messages[shown_].message) << std::endl;
        }
        if (w_ == nullptr) {
            return;
        }
        if (w_->statuslabel.caption() != status_) {
            status_ = w_->statuslabel.caption();
            std::cout << "STATUS " << to_utf8(status_) << std::endl;
        }
        if (w_->StatusBar1Panel2.caption() != traffic_) {
            traffic_ = w_->StatusBar1Panel2.caption();
            std::cout << "TRAFFIC " << to_utf8(traffic_) << std::endl;
        }
    }

private:
    const Tfrmmain* w_;
    const sim::RecordingToolkit& toolkit_;
    std::size_t shown_ = 0;
    text status_;
    text traffic_;
};

}  // namespace

int run_connect(int argc, char** argv) {
    std::string error;
    const auto o = parse(argc, argv, error);
    if (!o) {
        std::cerr << "qorctl: " << error << "\n" << connect_usage();
        return kUsage;
    }
    std::optional<Deployment> deployment = o->deployment_file.empty()
                                               ? default_deployment()
                                               : load_deployment_file(o->deployment_file, &error);
    if (!deployment) {
        std::cerr << "qorctl: " << error << "\n";
        return kUsage;
    }
    if (!o->backend.empty()) {
        const text host = from_utf8(o->backend);
        deployment->discovery_host = host;
        deployment->discovery_host_fallback = host;
        deployment->account_host_fallback = host;
    }

    linux_impl::RealtimeEventLoop loop;
    loop.quit_on_signals();
    linux_impl::HostPlatformOptions host_options;
    host_options.dialup = o->service;
    // "pppd" dials in this process whoever runs it; "helper" goes through qor-helperd.
    host_options.running_as_root = true;
    host_options.dialup_settings.sim_scenario_file = o->sim_scenario;
    // Nothing is remembered between runs and browser data is left alone. A real pppd dial
    // changes the host as the desktop client does (routes, DNS, the IPv6 guard), writes each
    // change down first, and puts back what a killed run left before anything else.
    std::unique_ptr<linux_impl::HostPlatform> host;
    try {
        host = std::make_unique<linux_impl::HostPlatform>(loop, host_options);
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kUsage;
    }
    sim::SimHost stand_ins(loop);
    sim::RecordingToolkit& toolkit = stand_ins.toolkit;
    if (!host->simulated() && !host->through_helper()) {
        for (const std::string& failure : host->prepare(stand_ins.store)) {
            std::cerr << "qorctl: " << failure << "\n";
        }
    } else if (host->through_helper()) {
        // L2TP is offered as the desktop client offers it where the host can dial it.
        offer_l2tp_at_start(stand_ins.store, linux_impl::host_dials_l2tp({}));
    }
    linux_impl::CurlHttp http;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    RefusalReportingDialup reporting_dialup(host->dialup(), std::cout);
    const Platform stand_in_platform =
        simulated_platform(stand_ins, loop, toolkit, HttpServices{http, codec}, *deployment,
                           traditional, &reporting_dialup);
    Application app(over_host(stand_in_platform, *host), u"/nonexistent/");
    app.route_sets_file = from_utf8(o->route_sets_file);
    bool login_tried = false;
    toolkit.on_modal = [&](WindowModel& w) {
        auto* login = dynamic_cast<Tfrmlogin*>(&w);
        if (login == nullptr || login_tried) {
            return;
        }
        login_tried = true;
        login->edt_user.user_edit(from_utf8(o->login));
        login->edt_pass.user_edit(from_utf8(o->password));
        login->btn_login.click();
    };
    WindowReporter reporter(nullptr, toolkit);
    if (!app.start()) {
        reporter.report();
        std::cout << "LOGIN FAILED" << std::endl;
        return kDialError;
    }
    std::cout << "LOGGED IN" << std::endl;
    // The preference "redial after a drop", as the settings dialog would have set it.
    if (o->redial) {
        app.settings.redial_on.assign(1, u'2');
    }
    Tfrmmain& w = *app.frmmain();
    reporter.set_window(&w);
    // A handler can set the status line and overwrite it before the loop turns again (a drop
    // that redials at once): every text the user could have read is printed as it is set.
    w.statuslabel.on_changed = [&reporter, before = w.statuslabel.on_changed](Control& c) {
        if (before) {
            before(c);
        }
        reporter.report();
    };
    wait_pumping(loop, 1000);  // the first show

    const int area = w.AreaTxt2.index_of(from_utf8(o->area));
    if (area < 0) {
        std::cerr << "qorctl: no area '" << o->area << "'\n";
        return kUsage;
    }
    w.AreaTxt2.user_select(area);
    const int line = w.IPAddrTxt.index_of(from_utf8(o->line));
    if (line < 0) {
        std::cerr << "qorctl: no line '" << o->line << "' in that area\n";
        return kUsage;
    }
    w.IPAddrTxt.set_item_index(line);
    if (!o->route_set.empty()) {
        const int set = w.routetype.index_of(from_utf8(o->route_set));
        if (set < 0) {
            std::cerr << "qorctl: no route set '" << o->route_set << "' in " << o->route_sets_file
                      << "\n";
            return kUsage;
        }
        w.routetype.user_select(set);
    }
    (o->l2tp ? w.rb_lp2p : w.rb_pptp).click();

    w.btn_conn.click();
    const std::uint64_t started = loop.tick_count();
    // Decided once connected, or once the window is idle again after a failure.
    const auto decided = [&] {
        reporter.report();
        return app.connection.vpn_connected || w.btn_conn.enabled() ||
               loop.tick_count() - started > static_cast<std::uint64_t>(o->connect_limit_ms);
    };
    loop.run_until(decided);
    if (!app.connection.vpn_connected) {
        reporter.report();
        const bool idle = w.btn_conn.enabled();
        if (!idle) {
            w.btn_disconn.click();
        }
        std::cout << (idle ? "FAILED" : "NOT DECIDED") << " after=" << loop.tick_count() - started
                  << "ms" << std::endl;
        w.FormClose();
        return idle ? kDialError : kWatchdog;
    }
    std::cout << "CONNECTED dial=" << loop.tick_count() - started << "ms" << std::endl;
    const std::uint64_t connected_at = loop.tick_count();
    bool up = true;
    loop.run_until([&] {
        reporter.report();
        if (up != app.connection.vpn_connected) {
            up = app.connection.vpn_connected;
            std::cout << (up ? "RECONNECTED" : "DROPPED") << std::endl;
        }
        return o->hold_ms > 0 &&
               loop.tick_count() - connected_at >= static_cast<std::uint64_t>(o->hold_ms);
    });
    // The end of the hold, or SIGTERM, SIGHUP, SIGINT: Disconnect, then the window's close,
    // which puts back whatever the connection still holds on the host.
    w.btn_disconn.click();
    wait_pumping(loop, 200);
    reporter.report();
    const bool still_connected = app.connection.vpn_connected;
    std::cout << (still_connected ? "STILL CONNECTED" : "IDLE") << std::endl;
    w.FormClose();
    return still_connected ? kDialError : kConnected;
}

}  // namespace qor::test_mode
