#include "client_options.h"

#include <string_view>

namespace qor {

std::optional<ClientOptions> parse_client_options(int argc, char** argv, std::string& error) {
    ClientOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
            ok = value(ignored);
        } else if (arg == "--dialup") {
            ok = value(options.dialup);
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
        } else {
            error = "unknown option " + std::string(arg);
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (!options.scenario_file.empty() && options.dialup != "sim") {
        error = "--scenario only goes with --dialup sim";
        return std::nullopt;
    }
    return options;
}

}  // namespace qor
