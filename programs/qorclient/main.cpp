// The desktop client: wires the real facilities into the core and runs the window thread.

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "app/form1.h"
#include "app/form6.h"
#include "app/form7.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "client_options.h"
#include "gui/form1_view.h"
#include "gui/form6_view.h"
#include "gui/form7_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/http_page_loader.h"
#include "gui/qt_toolkit.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/proc_processes.h"
#include "platform/linux/sodium_secrets.h"
#include "platform/linux/sqlite_store.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "platform/linux/webview_browser_data.h"
#include "platform/qt/portal_hotkey.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/x11_hotkey.h"
#include "programs/common/make_dialup.h"
#include "sim/sim_host.h"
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

}  // namespace

int main(int argc, char** argv) {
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
    linux_impl::DialupSettings dialup_settings;
    dialup_settings.sim_scenario_file = options->scenario_file;
    std::unique_ptr<Dialup> dialup;
    try {
        dialup = linux_impl::make_dialup(options->dialup, dialup_settings, loop);
    } catch (const std::exception& e) {
        std::cerr << "qorclient: the dial-up service cannot start: " << e.what() << "\n";
        return 2;
    }

    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec codec;
    linux_impl::SqliteStore store(
        options->config_dir.empty() ? linux_impl::SqliteStore::default_user_path()
                                    : in_dir(options->config_dir, "settings.db"),
        options->system_dir.empty() ? linux_impl::SqliteStore::default_machine_path()
                                    : in_dir(options->system_dir, "machine.db"));
    linux_impl::SodiumSecrets secrets(options->config_dir.empty()
                                          ? linux_impl::SodiumSecrets::default_key_folder()
                                          : options->config_dir);
    TraditionalTable traditional;
    const std::string traditional_file = TraditionalTable::default_path();
    traditional.load_opencc_file_on_first_use(traditional_file);
    if (std::error_code ec; !std::filesystem::is_regular_file(traditional_file, ec)) {
        std::cerr << "qorclient: no Simplified-to-Traditional table found; Traditional Chinese "
                     "shows Simplified characters\n";
    }

    qt::ViewRegistry views;
    qt::QtToolkit toolkit(views);
    qt::HttpPageLoader pages(transport, codec, loop);
    const QString notice =
        options->dialup == "sim"
            ? QString::fromUtf8("模拟拨号：不会建立真实的 VPN 连接 (simulated dial-up)")
            : QString();
    views.add<Tfrmlogin>(
        [&](Tfrmlogin& m) { return std::make_unique<qt::FrmloginView>(m, &pages); });
    views.add<TForm6>([](TForm6& m) { return std::make_unique<qt::Form6View>(m); });
    views.add<TForm7>([](TForm7& m) { return std::make_unique<qt::Form7View>(m); });
    views.add<TForm1>([](TForm1& m) { return std::make_unique<qt::Form1View>(m); });
    views.add<Tfrmmain>(
        [&](Tfrmmain& m) { return std::make_unique<qt::FrmmainView>(m, toolkit, &pages, notice); });

    // The connection's host facilities. With the simulated dial-up nothing on the host is
    // touched: process and service operations go to stand-ins as well.
    const auto hotkeys = session_hotkeys();
    linux_impl::ProcProcesses host_processes;
    linux_impl::SystemctlServices host_services;
    linux_impl::NetlinkRouting host_routing;
    linux_impl::SystemDnsServers host_dns_servers;
    sim::SimHost stand_ins(loop);
    // Routes, DNS servers, processes and services likewise stay in memory with the simulated
    // dial-up.
    const bool simulated = options->dialup == "sim";
    Processes& processes =
        simulated ? static_cast<Processes&>(stand_ins.processes) : host_processes;
    SystemServices& services =
        simulated ? static_cast<SystemServices&>(stand_ins.services) : host_services;
    RoutingTable& routing =
        simulated ? static_cast<RoutingTable&>(stand_ins.routing) : host_routing;
    DnsServers& dns_servers =
        simulated ? static_cast<DnsServers&>(stand_ins.dns_servers) : host_dns_servers;
    auto folders = linux_impl::BrowserFolders::client_profile();
    if (!options->config_dir.empty()) {
        folders = {in_dir(options->config_dir, "webview/cookies"),
                   in_dir(options->config_dir, "webview/cache")};
    }
    linux_impl::WebViewBrowserData browser_data(folders);
    // Echoes are real even with the simulated dial-up: the demo's lines answer on loopback.
    linux_impl::IcmpEchoSocket icmp(loop);
    const auto program_dir = (QCoreApplication::applicationDirPath() + "/").toStdU16String();
    Application app(Platform{loop, toolkit, HttpServices{transport, codec}, store, secrets,
                             *deployment, traditional, routing, dns_servers, browser_data, *dialup,
                             *hotkeys, processes, services, icmp},
                    program_dir);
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

    if (!app.start()) {
        return app.exit_code();
    }
    if (!app.exited()) {
        QApplication::exec();
    }
    return exit_code;
}
