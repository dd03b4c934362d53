// connect, status and disconnect. The connect process holds the connection for its whole life
// (pppd is its child, the session upkeep and the redial run on its loop); status and disconnect
// ask it over its control socket.

#include <unistd.h>

#include <iostream>
#include <string>

#include "app/frmmain.h"
#include "commands.h"
#include "connection/connection_controller.h"
#include "control_socket.h"
#include "ctl_client.h"
#include "exit_codes.h"
#include "json_text.h"

namespace qor::ctl {

namespace {

// Connected when the application's flag says so. Otherwise an enabled connect button means idle,
// and a disabled one means a dial is in progress.
const char* state_of(Application& app, const Tfrmmain& w) {
    if (app.connection.vpn_connected) {
        return "connected";
    }
    return w.btn_conn.enabled() ? "disconnected" : "connecting";
}

// Builds the control socket's status reply as text fields, so numbers go through std::to_string.
// The pid is that of this connect process.
ControlReply status_of(CtlClient& client) {
    Application& app = client.app();
    Tfrmmain& w = client.window();
    ControlReply r;
    r["state"] = state_of(app, w);
    r["pid"] = std::to_string(::getpid());
    r["status_text"] = to_utf8(w.statuslabel.caption());
    r["area"] = to_utf8(w.AreaTxt2.value());
    // After a timed or hotkey line change the connection's own node names the line.
    const LineNode* node = w.vt1.find(app.connection.current_node);
    r["line"] = to_utf8(node != nullptr ? w.vt1.name(*node) : text_view(w.IPAddrTxt.value()));
    // What was dialled: a host without L2TP support dials PPTP whatever the choice.
    const ConnectionController* c = w.connection();
    // Without a controller, the protocol reads pptp.
    const bool l2tp = c != nullptr && c->ras_entry.VpnStrategy == VpnStrategy::vpnL2tpOnly;
    r["protocol"] = l2tp ? "l2tp" : "pptp";
    r["server"] = to_utf8(app.connection.server_ip);
    // The address and traffic are added only while connected, and traffic only when GetPerfStats
    // returns a value. online_seconds truncates, so 2999 ms gives 1.
    if (app.connection.vpn_connected) {
        if (auto* controller = w.connection()) {
            r["client_address"] = to_utf8(controller->client_address());
        }
        if (const auto stats = client.dialup().GetPerfStats(app.connection.ras_handle)) {
            r["rx_bytes"] = std::to_string(stats->BytesRcved);
            r["tx_bytes"] = std::to_string(stats->BytesXmited);
            r["online_seconds"] = std::to_string(stats->ConnectDurationMs / 1000);
        }
    }
    return r;
}

// Prints what the window would show as it changes: its status line and the traffic line.
class ProgressPrinter {
public:
    // Keeps a reference to the window, which must outlive the printer.
    ProgressPrinter(const Tfrmmain& w, bool json) : w_(w), json_(json) {}
    // Called on each loop turn; it prints the status label only when it differs from the last
    // printed text. status_ starts empty, so an empty first caption prints nothing.
    void report() { print_change("status", w_.statuslabel.caption(), status_); }
    // JSON mode writes one object per line with "event" first; plain mode writes the name and then
    // key=value pairs. std::endl flushes each line, so a reader on a pipe sees events as they
    // happen.
    void event(const char* name, const ControlReply& fields = {}) {
        if (json_) {
            JsonObject o;
            o.add("event", name);
            for (const auto& [key, value] : fields) {
                o.add(key, value);
            }
            std::cout << o.str() << std::endl;
            return;
        }
        std::cout << name;
        for (const auto& [key, value] : fields) {
            std::cout << " " << key << "=" << value;
        }
        std::cout << std::endl;
    }

private:
    void print_change(const char* name, const text& now, text& last) {
        if (now == last) {
            return;
        }
        last = now;
        if (json_) {
            std::cout << JsonObject().add("event", name).add("text", to_utf8(now)).str()
                      << std::endl;
        } else {
            std::cout << to_utf8(now) << std::endl;
        }
    }
    const Tfrmmain& w_;
    bool json_;
    text status_;
};

// Selects the area if one is given, then the line by name, the protocol button and, when set, the
// encryption box. Returns false after saying why.
bool pick_line(Tfrmmain& w, const CtlOptions& o) {
    if (!o.area.empty()) {
        const int area = w.AreaTxt2.index_of(from_utf8(o.area));
        if (area < 0) {
            std::cerr << "qorctl: no area '" << o.area << "'\n";
            return false;
        }
        w.AreaTxt2.user_select(area);
    }
    // The line is looked up after any area change, so it must belong to the chosen area or,
    // without --area, to the selected one.
    const int line = w.IPAddrTxt.index_of(from_utf8(o.line));
    if (line < 0) {
        std::cerr << "qorctl: no line '" << o.line << "' in area '" << to_utf8(w.AreaTxt2.value())
                  << "'\n";
        return false;
    }
    w.IPAddrTxt.set_item_index(line);
    (o.l2tp ? w.rb_lp2p : w.rb_pptp).click();
    if (o.strong_encryption) {
        w.sCheckBox1.set_checked(*o.strong_encryption);
    }
    return true;
}

// connect, status and disconnect all use this rule, so they find the same control socket.
std::string runtime_dir(const CtlOptions& o) {
    return o.runtime_dir.empty() ? default_runtime_dir() : o.runtime_dir;
}

}  // namespace

int run_connect(const CtlOptions& options, const Deployment& deployment) {
    std::optional<std::string> password;
    try {
        password = read_password(options);
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kUsage;
    }
    // An answer to status means another connect process holds the socket. This is checked before
    // logging in, so no second session starts.
    if (control_request(runtime_dir(options), "status")) {
        std::cerr << "qorctl: already connected; 'qorctl disconnect' first\n";
        return kAlreadyConnected;
    }
    CtlClient client(options, deployment);
    if (const int rc = client.start(password, false); rc != kOk) {
        return rc;
    }
    Application& app = client.app();
    Tfrmmain& w = client.window();
    auto& loop = client.loop();
    // An unknown area or line ends the command with kUnknownLine, after the login has already
    // happened.
    if (!pick_line(w, options)) {
        return kUnknownLine;
    }

    bool stop_asked = false;
    // Disconnect replies are kept until the connection is down; then each gets the final status.
    std::vector<std::function<void(ControlReply)>> waiting_for_disconnect;
    std::unique_ptr<ControlServer> control;
    try {
        control = std::make_unique<ControlServer>(
            loop, runtime_dir(options),
            [&](const std::string& request, std::function<void(ControlReply)> reply) {
                // Status is answered at once from the window's current state.
                if (request == "status") {
                    reply(status_of(client));
                } else if (request == "disconnect") {
                    stop_asked = true;
                    waiting_for_disconnect.push_back(std::move(reply));
                } else {
                    reply({{"error", "unknown request"}});
                }
            });
    } catch (const AlreadyRunning&) {
        std::cerr << "qorctl: already connected; 'qorctl disconnect' first\n";
        return kAlreadyConnected;
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kFailed;
    }

    ProgressPrinter printer(w, options.json);
    client.toolkit().notices = true;
    // Idle means not connected and the connect button enabled again: a dial that ended, or one
    // that never started.
    const auto idle = [&] { return !app.connection.vpn_connected && w.btn_conn.enabled(); };
    // Starts the dial as the window's button does. The loop then waits for a connection, a return
    // to idle (a failed dial) or a disconnect request.
    w.btn_conn.click();
    loop.run_until([&] {
        printer.report();
        return app.connection.vpn_connected || idle() || stop_asked;
    });
    // Recorded before the second wait, so the exit code can tell a failed dial from a connection
    // that ended later.
    const bool was_connected = app.connection.vpn_connected;
    if (was_connected) {
        ControlReply up = status_of(client);
        printer.event("connected", {{"line", up["line"]},
                                    {"server", up["server"]},
                                    {"client_address", up["client_address"]}});
        // Up until asked to stop, or until the connection ends on its own (a drop without
        // redial, or the back end ending the session).
        loop.run_until([&] {
            printer.report();
            return stop_asked || idle();
        });
    }
    // Example: a drop without redial makes idle true with no stop request or signal, so
    // ended_by_itself is true and the exit code is kConnectFailed. A disconnect request or a
    // signal leaves it false.
    const bool ended_by_itself = idle() && !stop_asked && !loop.terminating();
    // Anything not yet idle (connected, or still dialling after a stop request or a signal) is
    // disconnected through the window's button, and its queued work is run.
    if (!idle()) {
        w.btn_disconn.click();
        loop.process_pending();
    }
    printer.report();
    if (ended_by_itself) {
        // The window's last word on the failure (the dial-up error, the back end's refusal).
        std::cerr << "qorctl: " << to_utf8(w.statuslabel.caption()) << std::endl;
    }
    printer.event("disconnected");
    // The waiting replies get the status after the disconnect, so a waiting qorctl disconnect
    // prints the final state.
    const ControlReply after = status_of(client);
    for (auto& reply : waiting_for_disconnect) {
        reply(after);
    }
    // The waiting disconnect requests are answered by the control thread before it stops.
    loop.process_pending();
    // The control server is destroyed only after the replies were handed over and the pending work
    // was processed.
    control.reset();
    // A dial that failed, a connection that ended on its own, or a signal before it was up.
    if (ended_by_itself || (!was_connected && !stop_asked)) {
        return kConnectFailed;
    }
    return kOk;
}

// With no connect process answering, status reports disconnected and returns kNotConnected.
int run_status(const CtlOptions& options) {
    auto reply = control_request(runtime_dir(options), "status");
    if (!reply) {
        reply = ControlReply{{"state", "disconnected"}};
    }
    if (options.json) {
        JsonObject o;
        for (const char* key :
             {"state", "area", "line", "protocol", "server", "client_address", "status_text"}) {
            // Text fields are copied only when present, so fields such as the address are left out
            // before a connection exists.
            if (reply->count(key) != 0U) {
                o.add(key, (*reply)[key]);
            }
        }
        for (const char* key : {"rx_bytes", "tx_bytes", "online_seconds", "pid"}) {
            if (reply->count(key) != 0U) {
                // Counters go through stoull so they appear as JSON numbers rather than strings.
                o.raw(key, std::to_string(std::stoull((*reply)[key])));
            }
        }
        std::cout << o.str() << "\n";
    } else {
        for (const char* key :
             {"state", "status_text", "area", "line", "protocol", "server", "client_address",
              "rx_bytes", "tx_bytes", "online_seconds", "pid"}) {
            if (reply->count(key) != 0U) {
                std::cout << key << ": " << (*reply)[key] << "\n";
            }
        }
    }
    // The exit code depends only on the state: anything but disconnected, including connecting,
    // gives kOk.
    return (*reply)["state"] == "disconnected" ? kNotConnected : kOk;
}

int run_disconnect(const CtlOptions& options) {
    // The reply arrives once the connect process has taken the connection down, and it carries
    // that process's final state.
    const auto reply = control_request(runtime_dir(options), "disconnect");
    if (!reply) {
        std::cerr << "qorctl: not connected\n";
        return kNotConnected;
    }
    if (options.json) {
        // A reply without a state prints an empty one.
        std::cout
            << JsonObject().add("state", reply->count("state") ? reply->at("state") : "").str()
            << "\n";
    } else {
        std::cout << (reply->count("state") ? reply->at("state") : std::string()) << "\n";
    }
    return kOk;
}

}  // namespace qor::ctl
