// Following a dial to connected or failed, and the traffic display while connected.

#include <cmath>
#include <exception>

#include "app/application.h"
#include "app/frmmain.h"
#include "connection/connection_controller.h"
#include "connection/connection_texts.h"
#include "connection/entry_naming.h"
#include "connection/status_texts.h"
#include "platform/event_loop.h"
#include "platform/wait_pumping.h"

namespace qor {

namespace texts = connection_texts;

namespace {
constexpr Colour kRed = 0xFF0000;
}

void ConnectionController::remove_routes() {
    auto& c = app_.connection;
    if (!c.routes_applied) {
        return;
    }
    if (services_.delroutetable) {
        try {
            services_.delroutetable();
        } catch (const std::exception&) {
        }
    }
    c.routes_applied = false;
}

void ConnectionController::connected_actions() {
    app_.connection.vpn_connected = true;
    w_.com_game.set_enabled(false);
    show_status(texts::kConnected);
    w_.StatusBar1.set_caption(app_.pick(texts::kServerConnected));
    w_.btn_speed.set_enabled(false);
    w_.vt1.set_enabled(false);
    w_.rast12.set_enabled(true);
    w_.btn_disconn.set_enabled(true);
    if (app_.connection.own_credentials) {
        w_.statuscheck.set_enabled(false);
    } else {
        // Handed-out credentials are reported and checked for expiry while they are in use.
        w_.statuscheck.set_enabled(true);
        w_.datecheck.set_enabled(true);
    }
}

void ConnectionController::autochange_restart() {
    long long seconds = 0;
    if (!autochange_seconds(seconds) || !w_.autochangeline.enabled()) {
        return;
    }
    w_.autochangeline.set_enabled(false);
    wait_pumping(app_.platform.loop, 1000);
    w_.autochangeline.set_interval(static_cast<int>((seconds + 10) * 1000));
    autochangelineTimer();
    w_.autochangeline.set_enabled(true);
}

void ConnectionController::dialupstatusTimer() {
    const int state = ras_dialer.ConnectState();
    if (state == RASCS_Connected) {
        connected_actions();
        ras_dialer.DeletePhonebook();
        w_.autodialstatus.set_enabled(true);
        w_.dialupcheck.set_enabled(false);
        w_.dialupstatus.set_enabled(false);
        app_.expiry_notice_count = 0;
        return;
    }
    w_.statuslabel.set_font_colour(kRed);
    if (!is_dial_error(state)) {
        return;
    }
    w_.statuslabel.set_caption(app_.pick(texts::kErrorPrefix) + to_text(state) + u" " +
                               app_.pick(dial_error_text(state)));
    remove_routes();
    restore_idle_controls();
    ras_stats.ResetPerfStats();
    hangup_entry();
    for (Timer* t :
         {&w_.rast12, &w_.statuscheck, &w_.datecheck, &w_.dialupcheck, &w_.dialupstatus}) {
        t->set_enabled(false);
    }
    app_.expiry_notice_count = 0;
    autochange_restart();
}

void ConnectionController::dialupcheckTimer() {
    auto& c = app_.connection;
    ras_dialer.CurrentStatusEx(c.ras_handle, 0);
    ras_stats.bind_slot(c.ras_handle);
    const bool connected = ras_dialer.ConnectState() == RASCS_Connected;
    if (connected) {
        connected_actions();
        w_.autodialstatus.set_enabled(true);
    } else {
        c.vpn_connected = false;
        show_status(texts::kWatchdog);
        remove_routes();
        restore_idle_controls();
        hangup_entry();
        w_.rast12.set_enabled(false);
        w_.statuscheck.set_enabled(false);
        w_.datecheck.set_enabled(false);
    }
    ras_dialer.DeletePhonebook();
    if (!connected) {
        autochange_restart();
    }
    w_.dialupcheck.set_enabled(false);
    app_.expiry_notice_count = 0;
}

void ConnectionController::rast12Timer() {
    auto& c = app_.connection;
    ras_dialer.CurrentStatusEx(c.ras_handle, 0);
    ras_stats.bind_slot(c.ras_handle);
    if (ras_dialer.ConnectState() != RASCS_Connected) {
        return;
    }
    ras_stats.GetPerfStats();
    const double now = to_day_count(app_.platform.loop.wall_clock_ms());
    const auto elapsed_ms = std::llround((now - c.connect_time) * 86400000.0);
    const text traffic = app_.pick(texts::kDataPrefix) +
                         to_text(kilobytes(ras_stats.BytesXmited())) + u"KB/" +
                         to_text(kilobytes(ras_stats.BytesRcved())) + u"KB" +
                         app_.pick(texts::kTimePrefix) + online_time(elapsed_ms);
    w_.StatusBar1Panel2.set_caption(traffic);
    w_.datalabel.set_font_colour(kRed);
    w_.datalabel.set_caption(traffic);
    show_status(texts::kConnected);
    w_.linelabel.set_font_colour(kRed);
    w_.linelabel.set_caption(app_.pick(texts::kLinePrefix) + w_.IPAddrTxt.value());
}

}  // namespace qor
