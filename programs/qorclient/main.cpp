// The desktop client: wires the real facilities into the core and runs the window thread.

#include <malloc.h>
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
#include "platform/linux/folders.h"
#include "platform/linux/home_browser_data.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/keyring/session_secrets.h"
#include "platform/linux/sqlite_store.h"
#include "platform/qt/portal_hotkey.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_network_http.h"
#include "platform/qt/x11_hotkey.h"
#include "programs/common/host_platform.h"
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
    // Blocks of a megabyte and more (the line list's reply and its decoded text, the catalogue's
    // and the tree's arrays) get pages of their own, so that the reply's pages go back to the
    // system once the list is read instead of staying as holes in the heap all session; glibc
    // would raise this bound after the first such block is freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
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
    // A user's client reaches pppd, routes and DNS through the privileged helper; root (in
    // development) runs them in this process; the simulated dial-up touches nothing on the host.
    linux_impl::HostPlatformOptions host_options;
    host_options.dialup = options->dialup;
    host_options.running_as_root = ::geteuid() == 0;
    host_options.dialup_settings.sim_scenario_file = options->scenario_file;
    std::unique_ptr<linux_impl::HostPlatform> host;
    try {
        host = std::make_unique<linux_impl::HostPlatform>(loop, host_options);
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

    const auto hotkeys = session_hotkeys();
    const bool simulated = host->simulated();
    for (const std::string& failure : host->prepare(store)) {
        std::cerr << "qorclient: " << failure << "\n";
    }
    auto folders = linux_impl::BrowserFolders::client_profile();
    if (!options->config_dir.empty()) {
        folders = {in_dir(options->config_dir, "webview/cookies"),
                   in_dir(options->config_dir, "webview/cache")};
    }
    // The user's own browsers are cleaned by the real client only, as the host's routes are.
    linux_impl::HomeBrowserData browser_data(
        folders, simulated ? linux_impl::UserFolders{} : linux_impl::UserFolders::current_user());
    // Echoes are real even with the simulated dial-up: the demo's lines answer on loopback.
    linux_impl::IcmpEchoSocket icmp(loop);
    const auto program_dir = (QCoreApplication::applicationDirPath() + "/").toStdU16String();
    Application app(host->platform({toolkit, HttpServices{window_http, codec}, store, *secrets,
                                    *deployment, traditional, browser_data, *hotkeys, icmp}),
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
