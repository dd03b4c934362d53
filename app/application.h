#pragma once
// The application object: owns the process-wide records and the windows, and holds the platform
// facilities handed in at start. A test builds a fresh one over stand-ins.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "connection/connection_record.h"
#include "hostnet/dns_state.h"
#include "hostnet/route_list.h"
#include "hostnet/route_sets.h"
#include "platform/toolkit.h"
#include "ui/languages.h"
#include "ui/messenger.h"
#include "ui/session.h"
#include "ui/settings_record.h"
#include "wire/request_helper.h"

namespace qor {

class EventLoop;
class SettingsStore;
class SecretProtector;
class TraditionalTable;
struct Deployment;
class Tfrmmain;
class RoutingTable;
class DnsServers;
class BrowserData;
class Dialup;
class Hotkeys;
class Processes;
class SystemServices;
class IcmpEcho;
class UserIdentity;
class HostJournal;
class TunnelDns;
class Ipv6Guard;

// Every facility the client reaches the host through, chosen by the program's main (real or
// simulated) or by a test.
struct Platform {
    EventLoop& loop;
    Toolkit& toolkit;
    HttpServices http;
    SettingsStore& store;
    SecretProtector& secrets;
    const Deployment& deployment;
    const TraditionalTable& traditional;
    // Host network: routes, the adapters' DNS servers, the embedded browser's data.
    RoutingTable& routing;
    DnsServers& dns_servers;
    BrowserData& browser_data;
    // The connection: dial-up, the global hotkey, and for L2TP processes and system services.
    Dialup& dialup;
    Hotkeys& hotkeys;
    Processes& processes;
    SystemServices& services;
    // The speed tests' echo requests.
    IcmpEcho& icmp;
    // The user running the client, as the registration names it.
    const UserIdentity& identity;
    // The full tunnel's safeguards and the journal of every change made to the host.
    HostJournal& host_journal;
    TunnelDns& tunnel_dns;
    Ipv6Guard& ipv6_guard;
};

class Application {
public:
    // `program_dir`: the directory of the executable, with a trailing separator.
    Application(Platform platform, text program_dir);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Process start: title, the windows in their order (the main window's creation holds the
    // whole login). Returns false when the login did not succeed and the process has ended.
    bool start();

    Platform platform;
    Tsession session;
    Tconnection connection;
    Tsettings settings;
    // Set while a batch speed test runs; its worker threads read it.
    std::atomic<bool> batch_testing{false};
    std::int32_t expiry_notice_count = 0;
    // The preferences window has said that this session cannot grab the hotkey.
    bool hotkey_unavailable_told = false;
    // The route list the routing modes build (2000 slots), the named route sets they read, and
    // the DNS servers found at first show.
    Tmyrouters routerlist;
    RouteSets route_sets;
    // The user's own route-set file (UTF-8); empty: none.
    text route_sets_file;
    DnsState dns_state;
    // "2" while the first-show work is due, "1" once done.
    text mainshow_pending;
    const text program_dir;

    // The application title, also the caption of every message box.
    text title;
    // Texts in the interface language and message boxes under the title, for every window and
    // subsystem.
    const Messenger messenger{platform.toolkit, platform.traditional, session.lang_code, title};

    // The pick-text rule for the current interface language.
    text pick(const TextPair& pair) const;
    text pick_converted(const text& simplified) const;
    // A message box captioned with the application title.
    MessageAnswer message(const text& message_text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::Warning);

    // Process end. The close of the main window ends the process at once with code 0.
    void exit_process(int code);
    bool exited() const { return exited_; }
    int exit_code() const { return exit_code_; }
    // A real program quits its event loop here; tests just read exited().
    std::function<void(int)> on_exit;

    // Creation of the windows that follow the main window at start (the never-shown login
    // window that re-applies the language, the settings dialog that loads Tsettings ...).
    std::vector<std::function<void(Application&)>> after_main_window;

    Tfrmmain* frmmain() const { return frmmain_.get(); }

private:
    std::unique_ptr<Tfrmmain> frmmain_;
    bool exited_ = false;
    int exit_code_ = 0;
};

}  // namespace qor
