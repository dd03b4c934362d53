// A main window whose connection registers its hotkey on the X display through SetHotKeyClick,
// as the settings do, and reports when HotKeyDown has run (the one-key change starts its rate
// limit, `onechangetime`).
//   hotkeydown_probe     prints "ready <hotkey_id>", then "HotKeyDown" once the key arrived.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/composition_root.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "platform/qt/x11_hotkey.h"
#include "view_test_app.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qt_app(argc, argv);
    qor::qt::testing::ViewTestApp fixture;
    qor::Tfrmmain window(fixture.app);
    qor::qt::X11Hotkeys hotkeys;
    qor::compose_main_window(fixture.app, window);
    auto& host = fixture.host;
    // Only the ports the probe uses are filled; the last eight are default-constructed.
    qor::attach_connection(fixture.app, window,
                           qor::ConnectionPorts{fixture.loop,
                                                fixture.app.messenger,
                                                host.store,
                                                fixture.app.platform.http,
                                                fixture.deployment,
                                                host.dialup,
                                                hotkeys,
                                                host.processes,
                                                host.services,
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {}});
    // The F8 hotkey is registered on the X display here, through the same path the settings use.
    window.SetHotKeyClick(qor::hotkey_virtual_key(u"F8"));
    // The id is read from the settings after registration, so the test knows which id to expect.
    std::printf("ready %d\n", fixture.app.settings.hotkey_id);
    std::fflush(stdout);

    QTimer watch;
    // Polls every 10 ms and quits right after printing, so "HotKeyDown" is the last line of
    // output.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window.onechangetime.enabled()) {
            std::printf("HotKeyDown\n");
            std::fflush(stdout);
            QApplication::quit();
        }
    });
    watch.start(10);
    // Ends after 60 s even if the key never arrives.
    QTimer::singleShot(60000, &qt_app, &QApplication::quit);
    return QApplication::exec();
}
