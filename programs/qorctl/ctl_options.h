#pragma once
// The command line of qorctl: global options, one command and its own options. The password
// never comes from the command line (every user can read another's through /proc): it is read
// from standard input or a file, or the remembered one is used.

#include <optional>
#include <string>

namespace qor::ctl {

enum class Command {
    Help,
    Version,
    Login,
    Areas,
    Lines,
    Ping,
    Connect,
    Status,
    Disconnect,
    Autostart
};

struct CtlOptions {
    Command command = Command::Help;
    bool json = false;
    std::string lang;  // "zh", "en", "tw"; empty: the remembered language

    // Where things live; empty: the same defaults as the desktop client.
    std::string config_dir;
    std::string system_dir;
    std::string runtime_dir;  // the control socket of a running connect
    std::string backend;      // host:port over the deployment's back-end addresses
    // "pppd": in this process as root, through qor-helperd otherwise; "helper": through
    // qor-helperd always; "sim": simulated.
    std::string dialup = "pppd";
    std::string scenario_file;  // simulated dial-up only

    // Credentials: a user name, and where the password comes from.
    std::string user;
    bool password_stdin = false;
    std::string password_file;

    std::string area;
    std::string line;
    std::string search;
    bool l2tp = false;
    std::optional<bool> strong_encryption;  // unset: the window's default

    std::optional<bool> autostart;  // autostart on|off; unset: report it
};

// Parses argv after the program name. --deployment FILE is read elsewhere and skipped here.
// Returns nullopt with `error` set for anything it cannot accept.
std::optional<CtlOptions> parse_ctl_options(int argc, const char* const* argv, std::string& error);

// Reads the password the options name: the first line of standard input or of the file,
// without its line break. nullopt when neither is asked for; throws std::runtime_error when the
// source gives no password.
std::optional<std::string> read_password(const CtlOptions& options);

extern const char kCtlUsage[];

}  // namespace qor::ctl
