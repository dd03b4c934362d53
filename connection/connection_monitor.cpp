// Following a dial to connected or failed, and the traffic display while connected.

#include <cmath>
#include <exception>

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

// The routes_applied flag lets the watchdog, the dial-failure path and the disconnect all call
// this, while delroutetable runs at most once per connection. The flag is cleared even when the
// hook is absent or throws, so a failed removal is never retried.
void ConnectionController::remove_routes() {
    auto& c = r_.connection;
    if (!c.routes_applied) {
        return;
    }
    if (p_.delroutetable) {
        try {
            p_.delroutetable();
        } catch (const std::exception&) {
        }
    }
    c.routes_applied = false;
}

// Exceptions are swallowed so that a failing hook cannot stop the teardown steps that follow.
// Callers pass true for `over` only when no redial or line change will follow.
void ConnectionController::tunnel_down(bool over) {
    if (p_.tunnel_down) {
        try {
            p_.tunnel_down(over);
        } catch (const std::exception&) {
        }
    }
}

// This is shared by both dial watchers. While connected, the game list, speed button and line tree
// are locked, and the traffic timer and disconnect button are turned on.
void ConnectionController::connected_actions() {
    r_.connection.vpn_connected = true;
    p_.messenger.toolkit().tray_set_connected(true);
    c_.com_game.set_enabled(false);
    show_status(texts::kConnected);
    c_.StatusBar1.set_caption(p_.messenger.pick(texts::kServerConnected));
    c_.btn_speed.set_enabled(false);
    c_.vt1.set_enabled(false);
    t_.rast12.set_enabled(true);
    c_.btn_disconn.set_enabled(true);
    if (r_.connection.own_credentials) {
        t_.statuscheck.set_enabled(false);
    } else {
        // Handed-out credentials are reported and checked for expiry while they are in use.
        t_.statuscheck.set_enabled(true);
        t_.datecheck.set_enabled(true);
    }
    if (p_.tunnel_up) {
        try {
            p_.tunnel_up(r_.connection.ras_handle);
        } catch (const std::exception&) {
        }
    }
}

// This runs only when the auto-change has a readable interval and its timer is on. The interval
// becomes seconds plus 10 in milliseconds: 60 gives 70000. One change runs at once, and it
// disconnects and dials the next line.
void ConnectionController::autochange_restart() {
    long long seconds = 0;
    if (!autochange_seconds(seconds) || !t_.autochangeline.enabled()) {
        return;
    }
    t_.autochangeline.set_enabled(false);
    wait_pumping(p_.loop, 1000);
    t_.autochangeline.set_interval(static_cast<int>((seconds + 10) * 1000));
    autochangelineTimer();
    t_.autochangeline.set_enabled(true);
}

// This polls a dial in progress. Connected deletes the temporary phonebook entry, hands over to
// drop detection and stops both dial watchers. A state that is neither connected nor an error
// keeps polling.
void ConnectionController::dialupstatusTimer() {
    const int state = ras_dialer.ConnectState();
    if (state == RASCS_Connected) {
        connected_actions();
        ras_dialer.DeletePhonebook();
        t_.autodialstatus.set_enabled(true);
        t_.dialupcheck.set_enabled(false);
        t_.dialupstatus.set_enabled(false);
        r_.expiry_notice_count = 0;
        return;
    }
    c_.statuslabel.set_font_colour(kRed);
    if (!is_dial_error(state)) {
        return;
    }
    // For example, a code of 5 yields the prefix, then "5", a space and that code's own text.
    c_.statuslabel.set_caption(p_.messenger.pick(texts::kErrorPrefix) + to_text(state) + u" " +
                               p_.messenger.pick(dial_error_text(state)));
    // The routes are removed and the entry hung up before the tunnel hook runs, as in the other
    // teardown paths.
    remove_routes();
    restore_idle_controls();
    ras_stats.ResetPerfStats();
    hangup_entry();
    // A failed redial leaves the drop detection running: it tries again.
    tunnel_down(!t_.autodialstatus.enabled());
    // Every watcher of this connection is stopped, so none fires on a torn-down dial.
    for (Timer* t :
         {&t_.rast12, &t_.statuscheck, &t_.datecheck, &t_.dialupcheck, &t_.dialupstatus}) {
        t->set_enabled(false);
    }
    r_.expiry_notice_count = 0;
    autochange_restart();
}

// This is a one-shot check. The status refresh comes first because it sets the state read next,
// and a zero handle or a failed query counts as not connected.
void ConnectionController::dialupcheckTimer() {
    auto& c = r_.connection;
    ras_dialer.CurrentStatusEx(c.ras_handle, 0);
    ras_stats.bind_slot(c.ras_handle);
    const bool connected = ras_dialer.ConnectState() == RASCS_Connected;
    if (connected) {
        connected_actions();
        t_.autodialstatus.set_enabled(true);
    } else {
        c.vpn_connected = false;
        show_status(texts::kWatchdog);
        remove_routes();
        restore_idle_controls();
        hangup_entry();
        tunnel_down(!t_.autodialstatus.enabled());
        t_.rast12.set_enabled(false);
        t_.statuscheck.set_enabled(false);
        t_.datecheck.set_enabled(false);
    }
    // The temporary phonebook entry is deleted on both outcomes.
    ras_dialer.DeletePhonebook();
    if (!connected) {
        autochange_restart();
    }
    t_.dialupcheck.set_enabled(false);
    r_.expiry_notice_count = 0;
}

// This refreshes the traffic display. When the connection is not up it returns without touching
// the labels, and the drop detection handles that case.
void ConnectionController::rast12Timer() {
    auto& c = r_.connection;
    ras_dialer.CurrentStatusEx(c.ras_handle, 0);
    ras_stats.bind_slot(c.ras_handle);
    if (ras_dialer.ConnectState() != RASCS_Connected) {
        return;
    }
    ras_stats.GetPerfStats();
    const double now = to_day_count(p_.loop.wall_clock_ms());
    // connect_time is a day count, so the difference times 86400000 gives milliseconds: half a day
    // gives 43200000.
    const auto elapsed_ms = std::llround((now - c.connect_time) * 86400000.0);
    const text traffic = p_.messenger.pick(texts::kDataPrefix) +
                         to_text(kilobytes(ras_stats.BytesXmited())) + u"KB/" +
                         to_text(kilobytes(ras_stats.BytesRcved())) + u"KB" +
                         p_.messenger.pick(texts::kTimePrefix) + online_time(elapsed_ms);
    c_.StatusBar1Panel2.set_caption(traffic);
    c_.datalabel.set_font_colour(kRed);
    c_.datalabel.set_caption(traffic);
    show_status(texts::kConnected);
    c_.linelabel.set_font_colour(kRed);
    c_.linelabel.set_caption(p_.messenger.pick(texts::kLinePrefix) + c_.IPAddrTxt.value());
}

}  // namespace qor
