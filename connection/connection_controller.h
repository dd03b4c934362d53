#pragma once
// The VPN connection of the main window: connect, follow the dial, disconnect, redial and change
// lines. The window owns the controls and timers and hands over exactly those the connection
// uses; its handlers forward here. The command-line driver and the tests hand over their own.

#include <cstdint>
#include <functional>

#include "catalogue/line_tree.h"
#include "connection/connection_record.h"
#include "connection/ras_components.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/event_loop.h"
#include "platform/hotkey.h"
#include "ui/controls.h"
#include "ui/messenger.h"
#include "ui/session.h"
#include "ui/settings_record.h"
#include "wire/deployment.h"
#include "wire/request_helper.h"

namespace qor {

struct ConnectionControls {
    WindowModel& window;  // moves the keyboard focus
    // Line selection.
    ComboBox& AreaTxt2;
    ComboBox& IPAddrTxt;
    ComboBox& routetype;
    ComboBox& com_game;
    RadioButton& rb_pptp;
    RadioButton& rb_lp2p;
    CheckBox& sCheckBox1;
    Button& btn_conn;
    Button& btn_disconn;
    Button& btn_speed;
    Button& cesu;
    Edit& linenametxt;
    Button& linenamesearch;
    LineTree& vt1;
    // Status panel.
    Label& statuslabel;
    Label& protocollabel;
    Label& linelabel;
    Label& datalabel;
    Label& StatusBar1;
    Label& StatusBar1Panel2;
};

struct ConnectionTimers {
    Timer& Timer2;
    Timer& dialupstatus;
    Timer& dialupcheck;
    Timer& rast12;
    Timer& autodialstatus;
    Timer& autochangeline;
    Timer& onechangetime;
    Timer& statuscheck;
    Timer& datecheck;
};

// The process-wide records the connection reads and changes.
struct ConnectionRecords {
    Tconnection& connection;
    Tsession& session;
    Tsettings& settings;
    std::int32_t& expiry_notice_count;
};

// The facilities the connection reaches the host and the back end through. Unset route and
// cleanup hooks are skipped (a cleanup that is missing counts as done).
struct ConnectionPorts {
    EventLoop& loop;
    const Messenger& messenger;
    SettingsStore& store;
    HttpServices http;
    const Deployment& deployment;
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
    // The full tunnel's safeguards: `tunnel_dialling` as a dial starts, `tunnel_up` once the
    // link is up, `tunnel_down` whenever it goes down, with `over` true when no redial follows.
    std::function<void()> tunnel_dialling;
    std::function<void(RasHandle)> tunnel_up;
    std::function<void(bool over)> tunnel_down;
};

class ConnectionController {
public:
    ConnectionController(ConnectionControls controls, ConnectionTimers timers,
                         ConnectionRecords records, ConnectionPorts ports);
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

    // The client address of the current connection; empty without one.
    text client_address();

private:
    void connect(bool arm_autochange);
    // Returns true when L2TP can be used for this connection.
    bool l2tp_ready();
    void set_busy_controls();
    void connected_actions();
    void autochange_restart();
    void dial_failed_cleanup();
    void remove_routes();
    // The link is down; `over` when the connection has ended for good (no redial pending).
    void tunnel_down(bool over);
    void disconnect(bool for_line_change);
    void next_line_and_dial();
    // The status text, then cookies and cache; false when either cleanup failed.
    bool clean_browser();
    void show_status(const TextPair& pair, bool red = true);
    // An autochange_secs of at least 30, or nothing.
    bool autochange_seconds(long long& seconds) const;

    ConnectionControls c_;
    ConnectionTimers t_;
    ConnectionRecords r_;
    ConnectionPorts p_;
    // A one-key change is under way (its waits let further key presses in).
    bool one_key_change_running_ = false;
};

}  // namespace qor
