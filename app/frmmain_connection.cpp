// The main window's connection events, forwarded to the connection.

#include "app/frmmain.h"
#include "connection/connection_controller.h"

namespace qor {

// Each handler goes through connection(), which is null until the composition root fills
// subsystems.connection; a click before that, or after the controller is gone, does nothing.
void Tfrmmain::btn_connClick() {
    if (connection()) {
        connection()->btn_connClick();
    }
}

void Tfrmmain::btn_conn2Click() {
    if (connection()) {
        connection()->btn_conn2Click();
    }
}

void Tfrmmain::btn_disconnClick() {
    if (connection()) {
        connection()->btn_disconnClick();
    }
}

void Tfrmmain::btn_disconn2Click() {
    if (connection()) {
        connection()->btn_disconn2Click();
    }
}

// These two are steps rather than control events, but they keep the same null check, so they may
// run before the controller exists.
void Tfrmmain::hangup_entry() {
    if (connection()) {
        connection()->hangup_entry();
    }
}

void Tfrmmain::restore_idle_controls() {
    if (connection()) {
        connection()->restore_idle_controls();
    }
}

void Tfrmmain::onechangelineClick() {
    if (connection()) {
        connection()->onechangelineClick();
    }
}

void Tfrmmain::SetHotKeyClick(std::uint16_t key) {
    if (connection()) {
        connection()->SetHotKeyClick(key);
    }
}

void Tfrmmain::L2TPQ1Click() {
    if (connection()) {
        connection()->L2TPQ1Click();
    }
}

}  // namespace qor
