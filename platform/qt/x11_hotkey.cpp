/*
 * Lets this client receive chosen keys system-wide on an X11 session by grabbing them on the root
 * window, so a press arrives wherever the focus is. Registering turns a key name into a virtual
 * key, then a keysym, then a keycode, grabs that keycode under every Caps Lock and Num Lock
 * combination and records it by id. A native event filter matches key presses against the recorded
 * keycodes and queues `on_hotkey` with the matching id. Without an X11 display, registering fails
 * and the first attempt reports it once on stderr.
 */
#include "platform/qt/x11_hotkey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <iostream>

// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// clang-format on

namespace qor::qt {
namespace {

// Caps Lock and Num Lock must not stop the hotkey, so each grab is made for all their
// combinations and they are ignored when a press is matched.
constexpr unsigned kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kIgnoredModifiers = LockMask | Mod2Mask;

// The range 0x75 to 0x7B maps onto consecutive keysyms counted from F6, so 0x77 gives XK_F6 + 2;
// any other unlisted key gives NoSymbol.
KeySym keysym_of(std::uint16_t virtual_key) {
    if (virtual_key >= 0x75 && virtual_key <= 0x7B) {
        return XK_F6 + (virtual_key - 0x75);
    }
    switch (virtual_key) {
        case 0x24:
            return XK_Home;
        case 0x23:
            return XK_End;
        default:
            return NoSymbol;
    }
}

// X reports a grab that another client holds asynchronously; catch it instead of the default
// handler ending the process.
bool grab_failed = false;
// Returning 0 counts the error as handled; only BadAccess, a key grabbed elsewhere, sets the flag.
int note_grab_error(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) {
        grab_failed = true;
    }
    return 0;
}

}  // namespace

X11Hotkeys::X11Hotkeys() {
    if (auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        display_ = x11->display();
    }
    if (display_) {
        root_ = DefaultRootWindow(static_cast<Display*>(display_));
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11Hotkeys::~X11Hotkeys() {
    for (const auto& [id, keycode] : keycodes_) {
        ungrab(keycode);
    }
    if (display_) {
        XFlush(static_cast<Display*>(display_));
        if (auto* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
    }
}

void X11Hotkeys::report_unavailable() {
    if (!reported_) {
        reported_ = true;
        std::cerr << "qorclient: this session is not X11; the global hotkey is not available\n";
    }
}

// The first XSync keeps errors from earlier requests from being blamed on this grab. The second
// waits until the server has answered all four grabs, so the flag is final before the previous
// handler returns. On failure, the combinations that did succeed are released again.
bool X11Hotkeys::grab(unsigned keycode) {
    auto* display = static_cast<Display*>(display_);
    XSync(display, False);
    grab_failed = false;
    auto* previous = XSetErrorHandler(note_grab_error);
    for (unsigned mask : kLockMasks) {
        XGrabKey(display, static_cast<int>(keycode), mask, root_, True, GrabModeAsync,
                 GrabModeAsync);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grab_failed) {
        ungrab(keycode);
    }
    return !grab_failed;
}

void X11Hotkeys::ungrab(unsigned keycode) {
    auto* display = static_cast<Display*>(display_);
    for (unsigned mask : kLockMasks) {
        XUngrabKey(display, static_cast<int>(keycode), mask, root_);
    }
}

bool X11Hotkeys::register_hotkey(int id, const text& key_name) {
    const auto virtual_key = hotkey_virtual_key(key_name);
    if (virtual_key == 0) {
        return false;
    }
    if (!display_) {
        report_unavailable();
        return false;
    }
    const auto keycode = XKeysymToKeycode(static_cast<Display*>(display_), keysym_of(virtual_key));
    if (keycode == 0) {
        return false;
    }
    // Two ids may not share a keycode, since the filter hands a press only to the first id that
    // matches.
    for (const auto& [other_id, other_keycode] : keycodes_) {
        if (other_id != id && other_keycode == keycode) {
            return false;
        }
    }
    // The id's old grab is released before the new one is tried, so a failed re-registration
    // leaves the id with no hotkey at all.
    unregister_hotkey(id);
    if (!grab(keycode)) {
        return false;
    }
    keycodes_[id] = keycode;
    return true;
}

void X11Hotkeys::unregister_hotkey(int id) {
    auto it = keycodes_.find(id);
    if (it == keycodes_.end()) {
        return;
    }
    ungrab(it->second);
    XFlush(static_cast<Display*>(display_));
    keycodes_.erase(it);
}

bool X11Hotkeys::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    if (event_type != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<xcb_generic_event_t*>(message);
    // The mask drops the high bit that marks an event sent by another client, so such presses
    // match too.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<xcb_key_press_event_t*>(message);
    // The 0xFF keeps only the eight modifier bits. A press held with Shift, Control or any other
    // modifier besides the two locks is not this hotkey.
    if ((press->state & ~kIgnoredModifiers & 0xFF) != 0) {
        return false;
    }
    for (const auto& [id, keycode] : keycodes_) {
        if (keycode == press->detail) {
            // The handler may pump events and wait; run it after the filter has returned.
            const int pressed = id;
            QMetaObject::invokeMethod(
                &context_,
                [this, pressed] {
                    if (on_hotkey) {
                        on_hotkey(pressed);
                    }
                },
                Qt::QueuedConnection);
            // True consumes the press, so Qt does not deliver it anywhere else.
            return true;
        }
    }
    return false;
}

}  // namespace qor::qt
