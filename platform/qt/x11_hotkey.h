#pragma once
// System-wide hotkeys on X11: the key is grabbed on the root window (XGrabKey) and its presses
// are picked out of Qt's xcb event stream by a native event filter. Outside an X11 session the
// hotkey cannot work; the client says so once and carries on without it.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>

#include "platform/hotkey.h"
#include "platform/support/atom_table.h"

namespace qor::qt {

class X11Hotkeys : public Hotkeys, public QAbstractNativeEventFilter {
public:
    // Needs the QApplication to exist.
    X11Hotkeys();
    ~X11Hotkeys() override;

    std::uint16_t add_atom(const text& name) override { return atoms_.add(name); }
    void delete_atom(std::uint16_t atom) override { atoms_.remove(atom); }
    bool register_hotkey(int id, const text& key_name) override;
    void unregister_hotkey(int id) override;

    bool available() const override { return display_ != nullptr; }

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    bool grab(unsigned keycode);
    void ungrab(unsigned keycode);
    void report_unavailable();

    void* display_ = nullptr;  // Display*, kept opaque so X11's macros stay out of our headers
    unsigned long root_ = 0;
    bool reported_ = false;
    AtomTable atoms_;
    std::map<int, unsigned> keycodes_;  // id -> grabbed keycode
    QObject context_;                   // delivers presses after the filter has returned
};

}  // namespace qor::qt
