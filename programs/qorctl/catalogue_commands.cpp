// login, areas, lines and ping: one login, then the main window's catalogue as the desktop
// client shows it.

#include <unistd.h>

#include <iostream>
#include <string>

#include "app/frmmain.h"
#include "catalogue/batch_speed_test.h"
#include "commands.h"
#include "ctl_client.h"
#include "exit_codes.h"
#include "json_text.h"

namespace qor::ctl {

namespace {

// Lists `area` (the remembered one when empty), filtered by `search`. False after saying why.
bool select_area(Tfrmmain& w, const std::string& area, const std::string& search) {
    // An empty area keeps whichever area the window already has selected.
    if (!area.empty()) {
        // The name is converted from UTF-8 before it is matched; a negative index means there is
        // no such area.
        const int index = w.AreaTxt2.index_of(from_utf8(area));
        if (index < 0) {
            std::cerr << "qorctl: no area '" << area << "'\n";
            return false;
        }
        // The area is chosen through the call a user's choice makes, before the search and the
        // listing read the tree.
        w.AreaTxt2.user_select(index);
    }
    if (!search.empty()) {
        // The search text is typed into the box and then applied through the search button's
        // handler, the same path the window uses.
        w.linenametxt.user_edit(from_utf8(search));
        w.linenamesearchClick();
    }
    return true;
}

std::string json_lines(const Tfrmmain& w) {
    // Builds the JSON array by hand: a comma goes before each element once the string holds more
    // than "[". For two nodes this gives "[{...}", then "[{...},{...}", then the closing bracket.
    std::string array = "[";
    // Nodes come in the tree's current order; run_ping sorts the tree before this runs.
    for (const auto& node : w.vt1.nodes()) {
        array +=
            (array.size() > 1 ? "," : "") + JsonObject()
                                                .add("name", to_utf8(w.vt1.name(node)))
                                                .add("delay", to_utf8(w.vt1.delay(node)))
                                                .add("online_rate", to_utf8(w.vt1.onlinerate(node)))
                                                .add("l2tp", to_utf8(w.vt1.l2tpstatus(node)))
                                                .str();
    }
    return array + "]";
}

// JSON output puts the area and the line objects on one line; plain output writes tab-separated
// rows.
void print_lines(const Tfrmmain& w, bool json) {
    if (json) {
        std::cout << JsonObject()
                         .add("area", to_utf8(w.AreaTxt2.value()))
                         .raw("lines", json_lines(w))
                         .str()
                  << "\n";
        return;
    }
    // A header for the reader at a terminal; scripts read the tab-separated columns alone.
    if (::isatty(STDOUT_FILENO) != 0) {
        // The header prints every column caption the tree has, while each row below prints four
        // fixed fields.
        for (std::size_t c = 0; c < w.vt1.columns.size(); ++c) {
            std::cout << (c > 0 ? "\t" : "") << to_utf8(w.vt1.columns[c].caption);
        }
        std::cout << "\n";
    }
    for (const auto& node : w.vt1.nodes()) {
        std::cout << to_utf8(w.vt1.name(node)) << "\t" << to_utf8(w.vt1.delay(node)) << "\t"
                  << to_utf8(w.vt1.onlinerate(node)) << "\t" << to_utf8(w.vt1.l2tpstatus(node))
                  << "\n";
    }
}

// Runs one speed-test pass through the window's speed button, then pauses it and sorts the tree.
// Returns kNotAvailable when no pass starts and kFailed when the loop stopped for termination.
int run_ping(CtlClient& client) {
    Tfrmmain& w = client.window();
    BatchSpeedTest& test = *w.subsystems.speed_test;
    // An empty list has nothing to test and counts as success.
    if (w.vt1.empty()) {
        return kOk;
    }
    w.btn_speed.click();
    if (!test.pass_running()) {
        // The button has said why (no echo requests on this host).
        return kNotAvailable;
    }
    // One whole pass; a re-sort mid-pass may skip a line, so the next pass starting ends it too.
    client.loop().run_until([&] {
        // Example: with 5 lines, the wait ends once 5 are done in pass 1, or as soon as pass 2
        // begins.
        return test.pass() > 1 || test.lines_done_in_pass() >= static_cast<int>(w.vt1.size());
    });
    // Read before pausing, so a signal during the pass is what turns the result into kFailed.
    const bool interrupted = client.loop().terminating();
    w.btn_speed.click();  // pause
    // Lets the pause's queued work run before the tree is sorted and printed.
    client.loop().process_pending();
    w.vt1.sort();
    return interrupted ? kFailed : kOk;
}

}  // namespace

// Reads the password first, so a bad password option is a usage error before any login. A failing
// start ends the command with start's own code.
int run_catalogue_command(const CtlOptions& options, const Deployment& deployment) {
    std::optional<std::string> password;
    try {
        password = read_password(options);
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kUsage;
    }
    CtlClient client(options, deployment);
    const bool login = options.command == Command::Login;
    if (const int rc = client.start(password, login); rc != kOk) {
        return rc;
    }
    Application& app = client.app();
    Tfrmmain& w = client.window();
    switch (options.command) {
        case Command::Login:
            if (options.json) {
                std::cout << JsonObject()
                                 .add("user", to_utf8(app.session.user_name))
                                 .add("account", to_utf8(app.session.login_reply))
                                 .add("client_address", to_utf8(app.session.client_ip))
                                 .str()
                          << "\n";
            } else {
                // Plain output prints the caption of the window's user label.
                std::cout << to_utf8(w.userlabel.caption()) << "\n";
            }
            return kOk;
        case Command::Areas:
            if (options.json) {
                std::string array = "[";
                for (const auto& area : w.AreaTxt2.items()) {
                    // Each area goes through json_quote, and the array is built with the same
                    // comma rule as json_lines.
                    array += (array.size() > 1 ? "," : "") + json_quote(to_utf8(area));
                }
                std::cout << JsonObject().raw("areas", array + "]").str() << "\n";
            } else {
                for (const auto& area : w.AreaTxt2.items()) {
                    std::cout << to_utf8(area) << "\n";
                }
            }
            return kOk;
        case Command::Lines:
        case Command::Ping: {
            // For lines and ping, an unknown area ends the command with kUnknownLine before any
            // test or output.
            if (!select_area(w, options.area, options.search)) {
                return kUnknownLine;
            }
            // Ping tests first, so its output is the same listing as lines, taken after the pass
            // and the sort.
            if (options.command == Command::Ping) {
                if (const int rc = run_ping(client); rc != kOk) {
                    return rc;
                }
            }
            print_lines(w, options.json);
            return kOk;
        }
        default:
            // Commands not listed above are not handled here and return kUsage.
            return kUsage;
    }
}

}  // namespace qor::ctl
