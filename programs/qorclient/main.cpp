// The desktop client: wires the real facilities into the core and runs the window thread.

#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form6.h"
#include "app/form7.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "client_options.h"
#include "gui/form1_view.h"
#include "gui/form2_view.h"
#include "gui/form3_view.h"
#include "gui/form4_view.h"
#include "gui/form6_view.h"
#include "gui/form7_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/http_page_loader.h"
#include "gui/qt_toolkit.h"
#include "gui/window_wait_http.h"
#include "hostnet/host_journal_replay.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/helper/helper_facilities.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/folders.h"
#include "platform/linux/home_browser_data.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/keyring/session_secrets.h"
#include "platform/linux/linux_ipv6_guard.h"
#include "platform/linux/linux_tunnel_dns.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/pppd/l2tp_availability.h"
#include "platform/linux/proc_host_leftovers.h"
#include "platform/linux/proc_processes.h"
#include "platform/linux/sqlite_store.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "platform/linux/user_identity.h"
#include "platform/qt/portal_hotkey.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_network_http.h"
#include "platform/qt/x11_hotkey.h"
#include "programs/common/make_dialup.h"
#include "sim/sim_host.h"
#include "termination_signals.h"
#include "ui/button_texts.h"
#include "ui/wait_texts.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace {

using namespace qor;

std::string in_dir(const std::string& dir, const char* file) {
    return (std::filesystem::path(dir) / file).string();
}

// An X11 session grabs the key on the X server. Elsewhere (Wayland) no client may grab a key,
// so the desktop portal binds it where the session offers global shortcuts; without one the
// X11 object stays, unavailable, and the preferences window tells the user.
std::unique_ptr<Hotkeys> session_hotkeys() {
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !wayland) {
        return std::make_unique<qt::X11Hotkeys>();
    }
    if (auto portal = std::make_unique<qt::PortalHotkeys>(); portal->available()) {
        return portal;
    }
    return std::make_unique<qt::X11Hotkeys>();
}

// The stand-in with the simulated dial-up, else the helper's facility when the helper is used,
// else the host's own.
template <typename Facility>
Facility& choose(bool simulated, Facility& stand_in, Facility* through_helper, Facility& host) {
    return simulated ? stand_in : through_helper != nullptr ? *through_helper : host;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version need no display, and without one Qt would abort before any option is read.
    switch (early_request(argc, argv)) {
        case EarlyRequest::Help:
            std::cout << kClientUsage;
            return 0;
        case EarlyRequest::Version:
            std::cout << "qorclient " << QOR_VERSION << "\n";
            return 0;
        case EarlyRequest::Run:
            break;
    }
    if (!display_reachable(argc, argv)) {
        std::cerr << "qorclient: no display: start it in a desktop session (DISPLAY or "
                     "WAYLAND_DISPLAY is not set)\n";
        return 1;
    }
    QApplication qt_app(argc, argv);
    QApplication::setApplicationName("qorclient");
    // Closing the login must not end the program behind the main window's back.
    QApplication::setQuitOnLastWindowClosed(false);

    std::string error;
    const auto options = parse_client_options(argc, argv, error);
    if (!options) {
        std::cerr << "qorclient: " << error << "\n" << kClientUsage;
        return 2;
    }
    const auto deployment = deployment_from_args(argc, argv, &error);
    if (!deployment) {
        std::cerr << "qorclient: " << error << "\n";
        return 2;
    }

    qt::QtEventLoop loop;
    // The dial-up layer keeps each server's route around the tunnel in the host's table.
    linux_impl::NetlinkRouting host_routing;
    linux_impl::DialupSettings dialup_settings;
    // The journal sits beside the phonebook, in memory like everything it names. The dial-up
    // layer writes its processes, files and routes into it too.
    linux_impl::FileHostJournal host_journal(
        (std::filesystem::path(dialup_settings.pppd.phonebook_dir).parent_path() / "journal")
            .string());
    dialup_settings.sim_scenario_file = options->scenario_file;
    std::unique_ptr<Dialup> dialup;
    // A user's client reaches pppd, routes and DNS through the privileged helper; root (in
    // development) runs them in this process.
    std::unique_ptr<helper_bus::HelperFacilities> helper;
    try {
        if (options->through_helper(::geteuid() == 0)) {
            helper = std::make_unique<helper_bus::HelperFacilities>(loop);
        } else {
            dialup = linux_impl::make_dialup(options->dialup, dialup_settings, loop, host_routing,
                                             &host_journal);
        }
    } catch (const std::exception& e) {
        std::cerr << "qorclient: the dial-up service cannot start: " << e.what() << "\n";
        return 2;
    }

    qt::QtNetworkHttp transport;
    linux_impl::IconvCodec codec;
    linux_impl::SqliteStore store(
        options->config_dir.empty() ? linux_impl::SqliteStore::default_user_path()
                                    : in_dir(options->config_dir, "settings.db"),
        options->system_dir.empty() ? linux_impl::SqliteStore::default_machine_path()
                                    : in_dir(options->system_dir, "machine.db"));
    const auto secrets = linux_impl::make_session_secrets(options->config_dir);
    TraditionalTable traditional;
    const std::string traditional_file = TraditionalTable::default_path();
    traditional.load_opencc_file_on_first_use(traditional_file);
    if (std::error_code ec; !std::filesystem::is_regular_file(traditional_file, ec)) {
        std::cerr << "qorclient: no Simplified-to-Traditional table found; Traditional Chinese "
                     "shows Simplified characters\n";
    }

    qt::ViewRegistry views;
    qt::QtToolkit toolkit(views);
    // The page loader fetches on its own thread; the windows' requests wait with the window
    // thread pumping.
    qt::HttpPageLoader pages(transport, codec, loop);
    qt::WindowWaitHttp window_http(transport, loop, toolkit);
    const QString notice =
        options->dialup == "sim"
            ? QString::fromUtf8("模拟拨号：不会建立真实的 VPN 连接 (simulated dial-up)")
            : QString();
    views.add<Tfrmlogin>(
        [&](Tfrmlogin& m) { return std::make_unique<qt::FrmloginView>(m, &pages); });
    views.add<TForm6>([](TForm6& m) { return std::make_unique<qt::Form6View>(m); });
    views.add<TForm7>([](TForm7& m) { return std::make_unique<qt::Form7View>(m); });
    views.add<TForm1>([](TForm1& m) { return std::make_unique<qt::Form1View>(m); });
    views.add<TForm2>([](TForm2& m) { return std::make_unique<qt::Form2View>(m); });
    views.add<TForm3>([](TForm3& m) { return std::make_unique<qt::Form3View>(m); });
    views.add<TForm4>([](TForm4& m) { return std::make_unique<qt::Form4View>(m); });
    views.add<Tfrmmain>(
        [&](Tfrmmain& m) { return std::make_unique<qt::FrmmainView>(m, toolkit, &pages, notice); });

    // The connection's host facilities. With the simulated dial-up nothing on the host is
    // touched: process and service operations go to stand-ins as well.
    const auto hotkeys = session_hotkeys();
    linux_impl::ProcProcesses host_processes;
    linux_impl::SystemctlServices host_services;
    linux_impl::SystemDnsServers host_dns_servers;
    sim::SimHost stand_ins(loop);
    // Routes, DNS servers, processes and services likewise stay in memory with the simulated
    // dial-up.
    const bool simulated = options->dialup == "sim";
    if (simulated) {
        // The simulated service stands for a machine whose dial-up service has L2TP: its
        // parameters key exists there, so L2TP lines dial as L2TP instead of falling back.
        try {
            store.create_key(RootKey::LocalMachine, kRasManParametersKey);
        } catch (const std::exception& e) {
            std::cerr << "qorclient: the machine store is not writable: " << e.what() << "\n";
        }
    }
    Processes& processes =
        simulated ? static_cast<Processes&>(stand_ins.processes) : host_processes;
    SystemServices& services = choose<SystemServices>(
        simulated, stand_ins.services, helper ? &helper->services : nullptr, host_services);
    RoutingTable& routing = choose<RoutingTable>(simulated, stand_ins.routing,
                                                 helper ? &helper->routing : nullptr, host_routing);
    DnsServers& dns_servers =
        choose<DnsServers>(simulated, stand_ins.dns_servers,
                           helper ? &helper->dns_servers : nullptr, host_dns_servers);
    Dialup& dial_service = helper ? helper->dialup : *dialup;
    linux_impl::LinuxTunnelDns host_tunnel_dns;
    linux_impl::LinuxIpv6Guard host_ipv6_guard;
    // Through the helper, the helper journals every change it makes in its own root-owned
    // journal; the client's records nothing.
    HostJournal& journal = choose<HostJournal>(simulated, stand_ins.host_journal,
                                               helper ? &helper->journal : nullptr, host_journal);
    TunnelDns& tunnel_dns = choose<TunnelDns>(
        simulated, stand_ins.tunnel_dns, helper ? &helper->tunnel_dns : nullptr, host_tunnel_dns);
    Ipv6Guard& ipv6_guard = choose<Ipv6Guard>(
        simulated, stand_ins.ipv6_guard, helper ? &helper->ipv6_guard : nullptr, host_ipv6_guard);
    // A client that was killed left its changes written down: put the host back first. Only
    // processes that have ended left theirs; a running one's changes are its own.
    linux_impl::ProcHostLeftovers host_leftovers;
    if (!simulated && replay_host_journal(journal, HostUndo{routing, tunnel_dns, ipv6_guard,
                                                            &host_leftovers, &dns_servers}) != 0) {
        std::cerr << "qorclient: some changes a previous run made to the host could not be "
                     "undone; they are tried again at the next start\n";
    }
    auto folders = linux_impl::BrowserFolders::client_profile();
    if (!options->config_dir.empty()) {
        folders = {in_dir(options->config_dir, "webview/cookies"),
                   in_dir(options->config_dir, "webview/cache")};
    }
    // The user's own browsers are cleaned by the real client only, as the host's routes are.
    linux_impl::HomeBrowserData browser_data(
        folders, simulated ? linux_impl::UserFolders{} : linux_impl::UserFolders::current_user());
    if (!simulated) {
        // L2TP is offered on its own where the host has what an L2TP dial needs.
        linux_impl::L2tpHostPaths l2tp_paths;
        l2tp_paths.xl2tpd_program = dialup_settings.pppd.xl2tpd_program;
        // A user cannot write the machine store: the helper writes the switch there.
        if (helper) {
            helper->services.offer_l2tp();
        } else {
            offer_l2tp_at_start(store, linux_impl::host_dials_l2tp(l2tp_paths));
        }
    }
    // Echoes are real even with the simulated dial-up: the demo's lines answer on loopback.
    linux_impl::IcmpEchoSocket icmp(loop);
    linux_impl::UnixUserIdentity identity;
    const auto program_dir = (QCoreApplication::applicationDirPath() + "/").toStdU16String();
    Application app(
        Platform{loop, toolkit, HttpServices{window_http, codec}, store, *secrets, *deployment,
                 traditional, routing, dns_servers, browser_data, dial_service, *hotkeys, processes,
                 services, icmp, identity, journal, tunnel_dns, ipv6_guard},
        program_dir);
    app.route_sets_file =
        from_utf8((options->config_dir.empty() ? linux_impl::user_config_folder() + "/qorclient"
                                               : options->config_dir) +
                  "/route-sets.ini");
    window_http.busy_line = [&app] { return app.pick(wait_texts::kWaitingForServer); };
    toolkit.button_caption = [&app](MessageAnswer button) {
        return app.pick(button_texts::of(button));
    };
    int exit_code = 0;
    app.on_exit = [&](int code) {
        exit_code = code;
        loop.quit();
    };

    // The views must go before the windows they draw.
    struct ReleaseViews {
        qt::QtToolkit& toolkit;
        ~ReleaseViews() { toolkit.release_windows(); }
    } release_views{toolkit};

    // Disconnect, then close as the user's close would: routes, DNS and the guard come back.
    // Until the login is over and the main window is up nothing on the host has changed, and the
    // login may be inside a request or a message box that no quit request reaches: end at once.
    bool main_window_up = false;
    on_termination_signals([&app, &main_window_up](int signal_number) {
        if (Tfrmmain* main = app.frmmain(); main_window_up && main != nullptr && !app.exited()) {
            main->btn_disconnClick();
            main->FormClose();
        } else {
            end_as_signal_would(signal_number);
        }
    });
    if (!app.start()) {
        return app.exit_code();
    }
    main_window_up = true;
    if (!app.exited()) {
        QApplication::exec();
    }
    return exit_code;
}
