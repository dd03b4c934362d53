// Ending a connection: the hang-up helper, the user's disconnect and its twin for line changes,
// and the drop detection that redials.

#include <exception>

#include "connection/connection_controller.h"
#include "connection/connection_texts.h"

namespace qor {

namespace texts = connection_texts;

namespace {
constexpr int kHangUpWaitMs = 3000;
constexpr std::int32_t kRedialLimit = 200;
}  // namespace

void ConnectionController::hangup_entry() {
    auto& c = r_.connection;
    if (c.ras_handle != 0) {
        ras_dialer.DisconnectEx(c.ras_handle, 0, kHangUpWaitMs, true);
        c.ras_handle = 0;
    }
    if (ras_dialer.ValidateName(c.entry_name) == 0) {
        return;
    }
    ras_dialer.GetConnection();
    if (!c.entry_name.empty() && ras_dialer.CurConnName == c.entry_name) {
        ras_dialer.DisconnectEx(ras_dialer.CurRasConn, 0, kHangUpWaitMs, false);
    }
    ras_dialer.EntryName = c.entry_name;
    if (ras_dialer.DeletePhonebook() != 0) {
        ras_dialer.DeletePhonebook();
    }
}

void ConnectionController::disconnect(bool for_line_change) {
    c_.statuslabel.set_caption(p_.messenger.pick(texts::kDisconnecting));
    restore_idle_controls();
    c_.com_game.set_enabled(true);
    if (for_line_change) {
        remove_routes();
    }
    c_.StatusBar1.set_caption(p_.messenger.pick(texts::kDisconnectedPanel));
    c_.statuslabel.set_caption(p_.messenger.pick(texts::kDisconnectedLabel));
    c_.linelabel.set_font_colour(kDefaultColour);
    c_.datalabel.set_font_colour(kDefaultColour);
    if (!for_line_change) {
        remove_routes();
    }
    ras_stats.ResetPerfStats();
    t_.dialupcheck.set_enabled(false);
    t_.autodialstatus.set_enabled(false);
    hangup_entry();
    // A line change dials again at once: the guard stays up in between.
    tunnel_down(!for_line_change);
    if (!for_line_change) {
        t_.autochangeline.set_enabled(false);
    }
}

void ConnectionController::btn_disconnClick() {
    disconnect(false);
}

void ConnectionController::btn_disconn2Click() {
    disconnect(true);
}

void ConnectionController::autodialstatusTimer() {
    auto& c = r_.connection;
    ras_dialer.CurrentStatusEx(c.ras_handle, 0);
    ras_stats.bind_slot(c.ras_handle);
    if (ras_dialer.ConnectState() == RASCS_Connected) {
        return;
    }
    const bool redial = flag_on(r_.settings.redial_on);
    // Only a connection that was up can drop. After the first notice, or while a redial that
    // failed leaves no connection, there is nothing to announce: the notice would tell of a
    // drop that never happened, every tick.
    const bool was_up = c.vpn_connected;
    if (!was_up && !redial) {
        t_.autodialstatus.set_enabled(false);
        // A failed dial may have left the IPv6 guard up for a redial that will not come.
        tunnel_down(true);
        return;
    }
    c.vpn_connected = false;
    if (was_up) {
        show_status(texts::kDropped);
        p_.messenger.toolkit().tray_balloon(p_.messenger.pick(texts::kDropBalloonTitle),
                                            p_.messenger.pick(texts::kDropBalloon),
                                            MessageIcon::Warning, 10000);
    }
    remove_routes();
    restore_idle_controls();
    hangup_entry();
    tunnel_down(!redial);
    t_.dialupcheck.set_enabled(false);
    r_.expiry_notice_count = 0;
    if (!redial) {
        // Nothing is left to watch until the user connects again, which restarts the check.
        t_.autodialstatus.set_enabled(false);
    } else {
        try {
            btn_connClick();
            ++c.redial_count;
        } catch (const std::exception&) {
        }
        const auto& secs = r_.settings.redial_secs;
        if (!secs.empty()) {
            const auto value = to_int(trim(secs));
            // An unreadable or unusable interval leaves the check as it was.
            if (value && *value > 0 && *value <= 2000000) {
                t_.autodialstatus.set_interval(static_cast<int>(*value * 1000));
            }
        }
    }
    if (c.redial_count >= kRedialLimit) {
        t_.autodialstatus.set_enabled(false);
    }
}

}  // namespace qor
