// The main window's connection events, forwarded to the connection.

#include "app/frmmain.h"
#include "connection/connection_controller.h"

namespace qor {

void Tfrmmain::attach_connection(ConnectionServices services) {
    if (!hooks.remove_routes) {
        hooks.remove_routes = services.delroutetable;
    }
    // The old connection lets go of the timers before the new one takes them.
    connection_.reset();
    connection_ = std::make_unique<ConnectionController>(app, *this, std::move(services));
    hooks.hangup_entry = [this] { hangup_entry(); };
    btn_conn.on_click = [this] { btn_connClick(); };
    N5.on_click = [this] { btn_connClick(); };
    N18.on_click = [this] { N18Click(); };
    btn_conn2.on_click = [this] { btn_conn2Click(); };
    btn_disconn.on_click = [this] { btn_disconnClick(); };
    N6.on_click = [this] { btn_disconnClick(); };
    rb_lp2p.on_click = [this] { connection_->rb_lp2pClick(); };
    rb_pptp.on_click = [this] { connection_->rb_pptpClick(); };
    L2TPQ1.on_click = [this] { L2TPQ1Click(); };
    onechangeline.on_click = [this] { onechangelineClick(); };
}

void Tfrmmain::btn_connClick() {
    if (connection_) {
        connection_->btn_connClick();
    }
}

void Tfrmmain::btn_conn2Click() {
    if (connection_) {
        connection_->btn_conn2Click();
    }
}

void Tfrmmain::btn_disconnClick() {
    if (connection_) {
        connection_->btn_disconnClick();
    }
}

void Tfrmmain::btn_disconn2Click() {
    if (connection_) {
        connection_->btn_disconn2Click();
    }
}

void Tfrmmain::hangup_entry() {
    if (connection_) {
        connection_->hangup_entry();
    }
}

void Tfrmmain::restore_idle_controls() {
    if (connection_) {
        connection_->restore_idle_controls();
    }
}

void Tfrmmain::onechangelineClick() {
    if (connection_) {
        connection_->onechangelineClick();
    }
}

void Tfrmmain::SetHotKeyClick(std::uint16_t key) {
    if (connection_) {
        connection_->SetHotKeyClick(key);
    }
}

void Tfrmmain::L2TPQ1Click() {
    if (connection_) {
        connection_->L2TPQ1Click();
    }
}

}  // namespace qor
