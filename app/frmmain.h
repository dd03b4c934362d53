#pragma once
// The main window: the line selection, the line tree, the connect buttons, the status panel, the
// menus and every timer of the client. Handlers forward to the subsystem that owns the
// behaviour; the controls are public so that those subsystems can be handed what they need.

#include <cstdint>
#include <functional>
#include <memory>

#include "catalogue/line_tree.h"
#include "catalogue/side_bar.h"
#include "platform/event_loop.h"
#include "ui/controls.h"

namespace qor {

class Application;
class LineBrowser;
class ConnectionController;
class RouteManager;
class RoutingModeHandlers;
class DnsConfig;
class BrowserCleanup;
class SessionUpkeep;
class LineDelays;
class BatchSpeedTest;
class TForm1;
class TunnelSafeguards;

// The subsystems behind the window's handlers, built and wired by the composition root
// (app/composition_root.h). Declared after the controls and timers, so they go first.
struct MainWindowSubsystems {
    MainWindowSubsystems();
    ~MainWindowSubsystems();
    MainWindowSubsystems(const MainWindowSubsystems&) = delete;
    MainWindowSubsystems& operator=(const MainWindowSubsystems&) = delete;
    // Before the browser and the speed test, which both use it.
    std::unique_ptr<LineDelays> line_delays;
    std::unique_ptr<LineBrowser> browser;
    std::unique_ptr<BatchSpeedTest> speed_test;
    std::unique_ptr<TForm1> form1;  // the single speed test's window
    std::unique_ptr<RouteManager> routes;
    std::unique_ptr<RoutingModeHandlers> routing_modes;
    std::unique_ptr<DnsConfig> dns;
    std::unique_ptr<TunnelSafeguards> safeguards;
    std::unique_ptr<BrowserCleanup> browser_cleanup;
    std::unique_ptr<ConnectionController> connection;
    // Uses the connection's dial-up components, so it goes before the connection.
    std::unique_ptr<SessionUpkeep> upkeep;
};

// Steps of the main window that other parts of the client own: dial-up components, routes, DNS,
// hotkey, speed test. Unset hooks are skipped.
struct MainWindowHooks {
    std::function<void()> load_ip_helper;     // route operations become available
    std::function<void()> create_dialup;      // ras_dialer, ras_entry, ras_stats
    std::function<void()> free_dialup;        // the close frees them again
    std::function<void()> create_routerlist;  // 2000 empty route records
    std::function<void()> release_hotkey;     // unregister hotkey_id, delete the atom "MyHotKey"
    std::function<void()> remove_routes;      // the program's routes, while routes_applied
    std::function<void()> hangup_entry;       // hang up and delete the temporary entry
    std::function<void()> restore_host;       // the tunnel's DNS, IPv6 guard, local DNS back
    std::function<void()> getlocaldns;        // remember the computer's DNS servers
    std::function<void()> stop_ping_thread;   // end a running batch speed test's work
    // The window fills the route and DNS hooks itself; a test may replace them.
};

class Tfrmmain : public WindowModel {
public:
    explicit Tfrmmain(Application& app);
    ~Tfrmmain() override;
    Tfrmmain(const Tfrmmain&) = delete;
    Tfrmmain& operator=(const Tfrmmain&) = delete;

    Application& app;
    MainWindowHooks hooks;

    // Banner and news pages.
    WebView web1{"web1"};
    WebView web2{"web2"};

    // Line selection.
    Label GroupBox2{"GroupBox2"};
    Label sLabel2{"sLabel2"};
    Label sLabel3{"sLabel3"};
    Label sLabel4{"sLabel4"};
    Label sLabel5{"sLabel5"};
    ComboBox AreaTxt2{"AreaTxt2"};
    ComboBox IPAddrTxt{"IPAddrTxt"};
    RadioButton rb_pptp{"rb_pptp"};
    RadioButton rb_lp2p{"rb_lp2p"};
    CheckBox sCheckBox1{"sCheckBox1"};
    Button btn_speed{"btn_speed"};
    Button cesu{"cesu"};
    Edit linenametxt{"linenametxt"};
    Button linenamesearch{"linenamesearch"};
    LineTree vt1{"vt1"};
    Button btn_conn{"btn_conn"};
    Button btn_disconn{"btn_disconn"};

    // Status panel.
    Label Panel1{"Panel1"};
    Label statuslabel{"statuslabel"};
    Label protocollabel{"protocollabel"};
    Label linelabel{"linelabel"};
    Label localiplabel{"localiplabel"};
    Label userlabel{"userlabel"};
    Label datalabel{"datalabel"};

    // Value holders outside the visible area.
    ComboBox AreaTxt{"AreaTxt"};
    SideBar sb;
    Label StatusBar1{"StatusBar1"};
    Label StatusBar1Panel2{"StatusBar1Panel2"};  // second panel: traffic and online time
    Label GroupBox1{"GroupBox1"};
    Label pan_button{"pan_button"};
    Label lbl_info{"lbl_info"};
    Label LabelSpeed{"LabelSpeed"};
    Label LabelDataXmit{"LabelDataXmit"};
    Label LabelDataRecv{"LabelDataRecv"};
    Label connname{"connname"};
    Label clientip{"clientip"};
    Label serverip{"serverip"};
    ComboBox com_game{"com_game"};
    Button sButton1{"sButton1"};
    Button sButton2{"sButton2"};
    Button sButton3{"sButton3"};
    Button btn_conn2{"btn_conn2"};
    ComboBox routetype{"routetype"};

    // Main menu mm1.
    MenuItem N2{"N2"}, N11{"N11"}, N3{"N3"}, N4{"N4"}, N10{"N10"};
    MenuItem H1{"H1"}, V1{"V1"}, A1{"A1"}, N12{"N12"}, N13{"N13"}, N1{"N1"};
    MenuItem O1{"O1"}, N14{"N14"}, L2TPQ1{"L2TPQ1"}, N15{"N15"}, onechangeline{"onechangeline"};
    // Tray menu taskmenu1.
    MenuItem N9{"N9"}, N7{"N7"}, N5{"N5"}, N6{"N6"}, N16{"N16"}, N8{"N8"};
    // Line menu linemenu.
    MenuItem N17{"N17"}, N18{"N18"}, N19{"N19"};

    // Timers, all created disabled.
    Timer mainshow;
    Timer Timer2;
    Timer Timer1;
    Timer vercheck;
    Timer statuscheck;
    Timer datecheck;
    Timer dialupstatus;
    Timer dialupcheck;
    Timer rast12;
    Timer autodialstatus;
    Timer autochangeline;
    Timer onechangetime;

    // Hint timing of the application, set at creation.
    int hint_pause_ms = 500;
    int hint_hide_pause_ms = 2500;
    int hint_short_pause_ms = 50;

    // Events.
    void FormCreate();
    void FormShow();
    // True when the window may close.
    bool FormCloseQuery();
    void FormClose();
    // The user (or the system) asks the window to close: the query, then the close steps.
    void close();
    void mainshowTimer();
    void Timer2Timer();

    // Line browser events.
    void AreaTxt2Change();
    void linenamesearchClick();
    void linenametxtKeyPress(char16_t key);
    void vt1Click();
    void vt1DblClick() { vt1Click(); }
    void vt1HeaderClick(int column);
    void N14Click();
    void N19Click();

    // Speed test events; they forward to the batch speed test.
    void btn_speedClick();
    void Timer1Timer();
    // The single speed test of the line in the line box (cesu, the line menu's N17, TForm1).
    void cesuClick();
    void N17Click() { cesuClick(); }
    TForm1& form1() { return *subsystems.form1; }

    // Connection events; they forward to the connection.
    ConnectionController* connection() const { return subsystems.connection.get(); }
    void btn_connClick();
    void btn_conn2Click();
    void N18Click() { btn_connClick(); }
    void btn_disconnClick();
    void btn_disconn2Click();
    void hangup_entry();
    void restore_idle_controls();
    void onechangelineClick();
    void SetHotKeyClick(std::uint16_t key);
    void L2TPQ1Click();

    // Routing mode events (the controls are hidden by design; a mode acts once chosen).
    void routetypeChange();
    void com_gameClick();
    void sButton1Click();
    void sButton2Click();
    void sButton3Click();

    // Host network pieces, for the connection's route and cleanup steps.
    RouteManager& routes() { return *subsystems.routes; }
    RoutingModeHandlers& routing_modes() { return *subsystems.routing_modes; }
    DnsConfig& dns() { return *subsystems.dns; }
    BrowserCleanup& browser_cleanup() { return *subsystems.browser_cleanup; }

    LineBrowser& browser() { return *subsystems.browser; }
    // Text of the "current line" status.
    void show_current_line();

    MainWindowSubsystems subsystems;
};

}  // namespace qor
