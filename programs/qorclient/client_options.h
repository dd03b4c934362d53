#pragma once
// The command line of the desktop client.

#include <optional>
#include <string>

namespace qor {

struct ClientOptions {
    // "pppd": in this process when it runs as root, otherwise through qor-helperd; "helper":
    // through qor-helperd always; "sim": the simulated service.
    std::string dialup = "pppd";
    std::string scenario_file;  // simulated dial-up only
    std::string config_dir;     // per-user store and secret key; empty: the user's default
    std::string system_dir;     // machine-wide store; empty: the system default
};

// Parses what Qt left of argv. --deployment is read elsewhere and skipped here. Returns
// nullopt with `error` set for an unknown option or a missing value.
std::optional<ClientOptions> parse_client_options(int argc, char** argv, std::string& error);

inline constexpr char kClientUsage[] =
    "usage: qorclient [--deployment FILE] [--dialup pppd|helper|sim] [--scenario FILE]\n"
    "                 [--config-dir DIR] [--system-dir DIR]\n"
    "       qorclient --help | --version\n"
    "The desktop client: needs a graphical session (DISPLAY or WAYLAND_DISPLAY).\n";

// What the command line asks before any window exists: help and version need no display.
enum class EarlyRequest { Run, Help, Version };
EarlyRequest early_request(int argc, char** argv);

// Whether Qt can reach a display: an X or Wayland session, or a platform chosen explicitly
// (QT_QPA_PLATFORM or -platform, as the tests' offscreen runs do).
bool display_reachable(int argc, char** argv);

}  // namespace qor
