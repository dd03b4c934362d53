/*
 * Turns the arguments of `qorctl test dial` into DialOptions and holds its usage text. Each
 * argument is matched in turn: the protocol and encryption options are checked against their two
 * allowed words, plain text options are written through the member-pointer table, the password
 * comes from standard input or a file, and the time and count options go through parse_ms. Once
 * the loop ends, the required options and a nonzero watchdog are checked. Every failure returns
 * nullopt with `error` set, and run_dial prints it with the usage text.
 */
#include "dial_options.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>

#include "programs/common/password_line.h"

namespace qor::test_mode {

namespace {

// Accepts only a whole, non-negative decimal int that fills all of `value`: "250" gives 250, while
// "250ms", "+5", "", "-1" or a number beyond int's range fail and leave `out` untouched.
bool parse_ms(std::string_view value, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size() || v < 0) {
        return false;
    }
    out = v;
    return true;
}

// Options that simply take a text value.
const std::map<std::string_view, std::string DialOptions::*> kTextOptions = {
    {"--server", &DialOptions::server},
    {"--user", &DialOptions::user},
    {"--entry", &DialOptions::entry_name},
    {"--service", &DialOptions::service},
    {"--sim-scenario", &DialOptions::sim_scenario},
    {"--phonebook", &DialOptions::phonebook_dir},
    {"--pppd", &DialOptions::pppd_program},
};

}  // namespace

const char* dial_usage() {
    return "usage: qorctl test dial --protocol pptp|l2tp --server ADDRESS --user NAME\n"
           "         (--password-stdin | --password-file FILE)\n"
           "         [--encryption strong|optional] [--watchdog-ms MS] [--hold-ms MS]\n"
           "         [--counters-ms MS] [--redials N] [--entry NAME]\n"
           "         [--service pppd|helper|sim] [--sim-scenario FILE] [--phonebook DIR]\n"
           "         [--pppd PROGRAM]\n"
           "Prints one line per event (STATE, CONNECTED, COUNTERS, ERROR, WATCHDOG, DROPPED,\n"
           "REDIAL, HUNGUP). Exit status: 0 connected and hung up, 2 usage, 3 watchdog,\n"
           "4 dial error, 5 dropped, 6 interrupted before connecting.\n";
}

// Options may come in any order, and a repeated option overwrites the earlier value.
std::optional<DialOptions> parse_dial_options(int argc, char** argv, std::string& error) {
    DialOptions o;
    bool have_password = false;
    bool have_protocol = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by advancing `i`, so the loop does not read it again as an
        // option. At the end of argv it sets `error` and yields nullopt; for example, a trailing
        // "--server" gives "--server needs a value".
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // --redials also uses this, so a redial count follows the same whole-number rule as the
        // millisecond options.
        const auto ms_value = [&](int& out) {
            const auto v = value();
            if (!v) {
                return false;
            }
            if (!parse_ms(*v, out)) {
                error = std::string(arg) + " needs a whole number, not '" + *v + "'";
                return false;
            }
            return true;
        };
        if (arg == "--protocol") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (*v != "pptp" && *v != "l2tp") {
                error = "--protocol is pptp or l2tp";
                return std::nullopt;
            }
            o.l2tp = *v == "l2tp";
            have_protocol = true;
        } else if (arg == "--encryption") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (*v != "strong" && *v != "optional") {
                error = "--encryption is strong or optional";
                return std::nullopt;
            }
            o.strong_encryption = *v == "strong";
        } else if (const auto field = kTextOptions.find(arg); field != kTextOptions.end()) {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // The member pointer writes into the field the table names, so a further plain text
            // option needs only a table row.
            o.*(field->second) = *v;
        } else if (arg == "--password-stdin") {
            // The password is read while parsing, so standard input is consumed even if a later
            // argument is refused.
            if (!programs::read_password_line(std::cin, o.password)) {
                error = "no password on standard input";
                return std::nullopt;
            }
            have_password = true;
        } else if (arg == "--password-file") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            std::ifstream in(*v);
            // A file that cannot be opened and a file with no password line give the same error.
            if (!in || !programs::read_password_line(in, o.password)) {
                error = "cannot read a password from " + *v;
                return std::nullopt;
            }
            have_password = true;
        } else if (arg == "--watchdog-ms") {
            if (!ms_value(o.watchdog_ms)) {
                return std::nullopt;
            }
        } else if (arg == "--hold-ms") {
            if (!ms_value(o.hold_ms)) {
                return std::nullopt;
            }
        } else if (arg == "--counters-ms") {
            if (!ms_value(o.counters_ms)) {
                return std::nullopt;
            }
        } else if (arg == "--redials") {
            if (!ms_value(o.redials)) {
                return std::nullopt;
            }
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    // These are checked only after the loop, because the required options may appear anywhere in
    // argv.
    if (!have_protocol || o.server.empty() || o.user.empty() || !have_password) {
        error = "--protocol, --server, --user and a password are required";
        return std::nullopt;
    }
    // parse_ms lets 0 through, so an explicit zero watchdog is refused here.
    if (o.watchdog_ms == 0) {
        error = "--watchdog-ms must be above 0";
        return std::nullopt;
    }
    return o;
}

}  // namespace qor::test_mode
