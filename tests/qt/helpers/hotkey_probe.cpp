// Registers one global hotkey on the X display and reports every press on stdout, so a test
// can press the key from outside (xdotool) and see it arrive.
//   hotkey_probe KEY     prints "ready <registered 0|1>", then "hotkey <id>" per press.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "platform/qt/x11_hotkey.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    qor::qt::X11Hotkeys hotkeys;
    const auto atom = hotkeys.add_atom(u"MyHotKey");
    const int id = atom - 0xC000;
    hotkeys.on_hotkey = [](int pressed) {
        std::printf("hotkey %d\n", pressed);
        std::fflush(stdout);
    };
    const bool registered =
        hotkeys.register_hotkey(id, QString::fromUtf8(argv[1]).toStdU16String());
    std::printf("ready %d %d\n", registered ? 1 : 0, id);
    std::fflush(stdout);
    // Bounded: the test kills it, but it never outlives a forgotten test by much.
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
