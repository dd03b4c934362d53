#pragma once
// The VPN connection of the main window: connect, follow the dial, disconnect, redial and change
// lines. The window owns the controls and timers; its handlers forward here.

#include <cstdint>
#include <functional>

#include "hostnet/l2tp_preparation.h"
#include "platform/hotkey.h"
#include "connection/ras_components.h"

namespace qor {

class Application;
class Tfrmmain;
struct TextPair;

// The facilities the connection needs beyond the application object. Unset route and cleanup
// hooks are skipped (a cleanup that is missing counts as done).
struct ConnectionServices {
    Dialup& dialup;
    Hotkeys& hotkeys;
    Processes& processes;
    SystemServices& services;
    std::function<void()> loadroutetable;
    std::function<void()> delroutetable;
    // Browser cleanup; a thrown error is a failed cleanup.
    std::function<void()> clearcookies;
    std::function<void()> clearurlcache;
    std::function<int()> random_digit;  // 0-9; the standard generator when unset
};

class ConnectionController {
public:
    ConnectionController(Application& app, Tfrmmain& window, ConnectionServices services);
    ~ConnectionController();
    ConnectionController(const ConnectionController&) = delete;
    ConnectionController& operator=(const ConnectionController&) = delete;

    RasEntryEditor ras_entry;
    RasDialer ras_dialer;
    RasStats ras_stats;

    // Connect.
    void btn_connClick();
    void btn_conn2Click();
    void rb_lp2pClick();
    void rb_pptpClick();
    void restore_idle_controls();
    // Fills the entry's credentials and own_credentials; false after it has told the user and
    // disconnected.
    bool choose_dial_credentials(const text& line_type, const text& server_ip);

    // Monitoring.
    void dialupstatusTimer();
    void dialupcheckTimer();
    void rast12Timer();

    // Disconnect, redial and line changes.
    void hangup_entry();
    void btn_disconnClick();
    void btn_disconn2Click();
    void autodialstatusTimer();
    void autochangelineTimer();
    void onechangelineClick();
    void onechangetimeTimer();
    void SetHotKeyClick(std::uint16_t key);
    void HotKeyDown(int id);

    // L2TP preparation.
    void preparel2tp();
    void L2TPQ1Click();

private:
    void connect(bool arm_autochange);
    // Returns true when L2TP can be used for this connection.
    bool l2tp_ready();
    void set_busy_controls();
    void connected_actions();
    void autochange_restart();
    void dial_failed_cleanup();
    void remove_routes();
    void disconnect(bool for_line_change);
    void next_line_and_dial();
    // The status text, then cookies and cache; false when either cleanup failed.
    bool clean_browser();
    void show_status(const TextPair& pair, bool red = true);
    // An autochange_secs of at least 30, or nothing.
    bool autochange_seconds(long long& seconds) const;

    Application& app_;
    Tfrmmain& w_;
    ConnectionServices services_;
    // A one-key change is under way (its waits let further key presses in).
    bool one_key_change_running_ = false;
};

}  // namespace qor
