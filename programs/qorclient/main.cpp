// The desktop client: wires the real facilities into the core and runs the window thread.

#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/application.h"
#include "app/form6.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "app/tray_menu.h"
#include "client_options.h"
#include "connection/connection_controller.h"
#include "hostnet/browser_cleanup.h"
#include "hostnet/route_manager.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv_codec.h"
#include "programs/common/make_dialup.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/proc_processes.h"
#include "platform/linux/sodium_secrets.h"
#include "platform/linux/sqlite_store.h"
#include "platform/linux/system_dns_servers.h"
#include "platform/linux/systemctl_services.h"
#include "platform/linux/webview_browser_data.h"
#include "gui/form6_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/http_page_loader.h"
#include "platform/qt/qt_event_loop.h"
#include "gui/qt_toolkit.h"
#include "platform/qt/x11_hotkey.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_processes.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace {

using namespace qor;

std::string in_dir(const std::string& dir, const char* file) {
    return (std::filesystem::path(dir) / file).string();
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
    if (!traditional.load_opencc_file(TraditionalTable::default_path())) {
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
    views.add<Tfrmmain>(
        [&](Tfrmmain& m) { return std::make_unique<qt::FrmmainView>(m, toolkit, &pages, notice); });

    // The connection's host facilities. With the simulated dial-up nothing on the host is
    // touched: process and service operations go to stand-ins as well.
    qt::X11Hotkeys hotkeys;
    linux_impl::ProcProcesses host_processes;
    linux_impl::SystemctlServices host_services;
    sim::SimProcesses sim_processes;
    sim::SimServices sim_services;
    const bool simulated = options->dialup == "sim";
    Processes& processes = simulated ? static_cast<Processes&>(sim_processes) : host_processes;
    SystemServices& services =
        simulated ? static_cast<SystemServices&>(sim_services) : host_services;
    // Routes and DNS servers likewise stay in memory with the simulated dial-up.
    std::unique_ptr<RoutingTable> routing;
    std::unique_ptr<DnsServers> dns_servers;
    if (simulated) {
        routing = std::make_unique<sim::MemoryRoutingTable>();
        dns_servers = std::make_unique<sim::MemoryDnsServers>();
    } else {
        routing = std::make_unique<linux_impl::NetlinkRouting>();
        dns_servers = std::make_unique<linux_impl::SystemDnsServers>();
    }
    auto folders = linux_impl::BrowserFolders::client_profile();
    if (!options->config_dir.empty()) {
        folders = {in_dir(options->config_dir, "webview/cookies"),
                   in_dir(options->config_dir, "webview/cache")};
    }
    linux_impl::WebViewBrowserData browser_data(folders);
    const auto program_dir = (QCoreApplication::applicationDirPath() + "/").toStdU16String();
    Application app(Platform{loop, toolkit, HttpServices{transport, codec}, store, secrets,
                             *deployment, traditional, *routing, *dns_servers, browser_data},
                    program_dir);
    int exit_code = 0;
    app.on_exit = [&](int code) {
        exit_code = code;
        loop.quit();
    };

    app.after_main_window.push_back([&](Application& a) {
        Tfrmmain& w = *a.frmmain();
        attach_tray_menu(w);
        w.attach_connection(ConnectionServices{*dialup,
                                               hotkeys,
                                               processes,
                                               services,
                                               [&w] { w.routes().loadroutetable(); },
                                               [&w] { w.routes().delroutetable(); },
                                               [&w] { w.browser_cleanup().clearcookies(); },
                                               [&w] { w.browser_cleanup().clearurlcache(); },
                                               {}});
    });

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
