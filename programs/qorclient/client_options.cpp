/*
 * Reads the client's command line in two stages. early_request and display_reachable scan the raw
 * argv before Qt starts, so help, version and a missing display are answered without a window.
 * parse_client_options then reads what Qt left, fills ClientOptions and reports the first problem
 * through the caller's error string.
 */
#include "client_options.h"

#include <cstdlib>
#include <string_view>

namespace qor {

EarlyRequest early_request(int argc, char** argv) {
    // The first of --help, -h or --version wins, so "--version --help" prints the version. Any
    // other argument, even an unknown one, leaves Run for the later parse to reject.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return EarlyRequest::Help;
        }
        if (arg == "--version") {
            return EarlyRequest::Version;
        }
    }
    return EarlyRequest::Run;
}

bool display_reachable(int argc, char** argv) {
    // Any non-empty one of these variables is enough; an empty value, as in DISPLAY=, counts as
    // unset.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only the flag's presence is checked; its value is not looked at.
        if (arg == "-platform" || arg == "--platform") {
            return true;
        }
    }
    return false;
}

std::optional<ClientOptions> parse_client_options(int argc, char** argv, std::string& error) {
    ClientOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as this option's value and moves i past it. A missing or empty
        // next argument fails, so "--scenario" given last sets error to "--scenario needs a
        // value".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string ignored;
        bool ok = true;
        if (arg == "--deployment") {
            // The deployment file's name is consumed so that it is not taken for an unknown
            // option.
            ok = value(ignored);
        } else if (arg == "--dialup") {
            ok = value(options.dialup);
            // Checked after the value is read, so "--dialup modem" fails here while a bare
            // "--dialup" fails in value.
            if (ok && options.dialup != "pppd" && options.dialup != "helper" &&
                options.dialup != "sim") {
                error = "--dialup takes pppd, helper or sim, not " + options.dialup;
                ok = false;
            }
        } else if (arg == "--scenario") {
            ok = value(options.scenario_file);
        } else if (arg == "--config-dir") {
            ok = value(options.config_dir);
        } else if (arg == "--system-dir") {
            ok = value(options.system_dir);
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            // Answered before the application started.
        } else {
            error = "unknown option " + std::string(arg);
            ok = false;
        }
        // Stops at the first failing option, so error holds only that option's message.
        if (!ok) {
            return std::nullopt;
        }
    }
    // Checked after the loop so that option order does not matter: "--scenario f --dialup sim"
    // passes, while a scenario with the default pppd fails.
    if (!options.scenario_file.empty() && options.dialup != "sim") {
        error = "--scenario only goes with --dialup sim";
        return std::nullopt;
    }
    return options;
}

}  // namespace qor
