#pragma once
// What the window models need of the window toolkit beyond their own controls: message boxes,
// modal windows, the tray icon, web pages, the clipboard. Tests answer question boxes from a
// queue and read every text shown (platform/sim/recording_toolkit.h).

#include "util/text.h"

namespace qor {

class WindowModel;

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Modal message box; the window thread keeps processing events while it is open.
    virtual MessageAnswer message_box(const text& message, const text& caption,
                                      MessageButtons buttons, MessageIcon icon) = 0;

    // Shows `window` modally and returns when its modal result is set or it is closed.
    virtual void show_modal(WindowModel& window) = 0;
    // Shows a window without blocking.
    virtual void show(WindowModel& window) = 0;
    // `window` will be shown later: a toolkit whose views are costly to build may build it now,
    // hidden, while the window thread has nothing else to do, so that the show finds it ready.
    virtual void prepare(WindowModel& window) { (void)window; }
    // Puts the top-left corner of `window`'s frame `dx` pixels right of and `dy` pixels below
    // that of `anchor`'s; a window not yet shown takes the place when it is shown.
    virtual void place_window(WindowModel& window, const WindowModel& anchor, int dx, int dy) = 0;

    // Tray icon.
    virtual void tray_set_enabled(bool enabled) = 0;
    virtual void tray_set_hint(const text& hint) = 0;
    // The tray icon shows whether a VPN connection is up.
    virtual void tray_set_connected(bool /*connected*/) {}
    virtual void tray_balloon(const text& title, const text& message, MessageIcon icon,
                              int timeout_ms) = 0;
    // Hides the main window to the tray (or minimises it where the desktop has no tray).
    virtual void minimize_to_tray() = 0;
    virtual void restore_from_tray() = 0;

    // Opens an address with the desktop's default browser.
    virtual void open_url(const text& url) = 0;

    virtual void set_clipboard_text(const text& value) = 0;
};

}  // namespace qor
