/*
 * Binds the tray entries N9 and N7 to handlers that reach the main window by reference, so the
 * window must outlive those menu items.
 */
#include "app/tray_menu.h"

#include "app/application.h"
#include "app/frmmain.h"
#include "platform/toolkit.h"

namespace qor {

void N9Click(Tfrmmain& window) {
    window.set_minimized(false);
    window.app.platform.toolkit.restore_from_tray();
}

void N7Click(Tfrmmain& window) {
    // Only a connected VPN is disconnected first; the close runs in either case.
    if (window.app.connection.vpn_connected) {
        window.btn_disconnClick();
    }
    window.close();
}

void attach_tray_menu(Tfrmmain& window) {
    window.N9.on_click = [&window] { N9Click(window); };
    window.N7.on_click = [&window] { N7Click(window); };
}

}  // namespace qor
