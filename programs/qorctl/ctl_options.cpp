/*
 * Turns the command's arguments into a CtlOptions and, on request, reads a password from standard
 * input or a file. parse_ctl_options makes one pass in which global and command options may sit
 * anywhere around the single command word, then checks which options fit the chosen command.
 * --help and --version end parsing at once. Errors return nullopt with the message in the caller's
 * string. read_password is called separately and throws when a requested password is empty or
 * unreadable.
 */
#include "ctl_options.h"

#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string_view>

#include "exit_codes.h"
#include "programs/common/password_line.h"

namespace qor::ctl {

// Usage text only; nothing here parses it, so an option added to the parser needs its line here as
// well.
const char kCtlUsage[] =
    "usage: qorctl [OPTIONS] COMMAND [COMMAND OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  login [--user NAME] [--password-stdin | --password-file FILE]\n"
    "                      log in and remember the login (without a password: the remembered one)\n"
    "  areas               list the areas\n"
    "  lines [--area A] [--search TEXT]\n"
    "                      list the lines of an area (default: the remembered area)\n"
    "  ping [--area A]     one pass of the batch speed test over an area's lines\n"
    "  connect [--area A] --line L [--protocol pptp|l2tp] [--encryption strong|optional]\n"
    "                      connect and stay in the foreground until 'qorctl disconnect',\n"
    "                      Ctrl+C or SIGTERM\n"
    "  status              state, line, addresses, traffic and online time of the connection\n"
    "  disconnect          end the connection\n"
    "  autostart [on|off]  start the desktop client with the session, or not (no argument:\n"
    "                      say which)\n"
    "  test dial|connect|restore ...\n"
    "                      drives one dial or the window's connect procedure for the test\n"
    "                      suites; see qorctl(1)\n"
    "\n"
    "Options:\n"
    "  --json              print data as JSON (connect: one object per line)\n"
    "  --lang zh|en|tw     language of the client's own texts\n"
    "  --user NAME, --password-stdin, --password-file FILE\n"
    "                      credentials for this run (every command that logs in)\n"
    "  --deployment FILE   deployment settings (also QOR_DEPLOYMENT)\n"
    "  --backend HOST:PORT the back end to use instead of the deployment's\n"
    "  --config-dir DIR    per-user settings and key (default: the desktop client's)\n"
    "  --system-dir DIR    machine-wide settings (default: the desktop client's)\n"
    "  --runtime-dir DIR   where a running connect listens (default: $XDG_RUNTIME_DIR/qorclient)\n"
    "  --dialup pppd|helper|sim\n"
    "                      dial-up service: pppd (through qor-helperd unless run as root),\n"
    "                      helper (always through qor-helperd) or sim (simulated, nothing on\n"
    "                      the host changes)\n"
    "  --scenario FILE     scenario of the simulated dial-up service\n"
    "  --help, --version\n"
    "\n";

namespace {

// test is absent, so it only reaches its own branch below; a second command word fails the
// have_command check and becomes an unknown argument.
const std::map<std::string_view, Command> kCommands = {
    {"login", Command::Login},           {"areas", Command::Areas},
    {"lines", Command::Lines},           {"ping", Command::Ping},
    {"connect", Command::Connect},       {"status", Command::Status},
    {"disconnect", Command::Disconnect}, {"autostart", Command::Autostart}};

// Each value goes straight into a string member through a pointer to member; empty values are
// refused, which keeps empty meaning "not given" for the checks after the loop and for CtlClient's
// defaults.
const std::map<std::string_view, std::string CtlOptions::*> kTextOptions = {
    {"--config-dir", &CtlOptions::config_dir},
    {"--system-dir", &CtlOptions::system_dir},
    {"--runtime-dir", &CtlOptions::runtime_dir},
    {"--backend", &CtlOptions::backend},
    {"--scenario", &CtlOptions::scenario_file},
    {"--user", &CtlOptions::user},
    {"--password-file", &CtlOptions::password_file},
    {"--area", &CtlOptions::area},
    {"--line", &CtlOptions::line},
    {"--search", &CtlOptions::search},
};

bool takes_area(Command c) {
    return c == Command::Lines || c == Command::Ping || c == Command::Connect;
}

}  // namespace

std::optional<CtlOptions> parse_ctl_options(int argc, const char* const* argv, std::string& error) {
    CtlOptions o;
    bool have_command = false;
    std::string protocol;
    std::string encryption;
    // Starts at 0, so argv must hold only the arguments: a program name there would be an unknown
    // argument.
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by advancing i, so the loop skips it; a following option is
        // taken as the value, e.g. --user --json sets user to "--json".
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // Help and version win wherever they appear, but only if parsing reaches them: an error in
        // an earlier argument returns first.
        if (arg == "--help" || arg == "-h") {
            o.command = Command::Help;
            return o;
        }
        if (arg == "--version") {
            o.command = Command::Version;
            return o;
        }
        if (arg == "--json") {
            o.json = true;
        } else if (arg == "--password-stdin") {
            o.password_stdin = true;
        } else if (arg == "--password") {
            // Refused by name rather than as unknown, so the message can point to the two accepted
            // ways.
            error =
                "a password is never taken from the command line: use --password-stdin or "
                "--password-file";
            return std::nullopt;
        } else if (arg == "--deployment") {
            // The value is consumed and dropped so it is not mistaken for a command; this function
            // stores no deployment path.
            if (!value()) {
                return std::nullopt;
            }
        } else if (arg == "--lang" || arg == "--dialup" || arg == "--protocol" ||
                   arg == "--encryption") {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            // --lang is checked at once, --dialup only after the loop, and protocol and encryption
            // wait in locals until the command is known.
            if (arg == "--lang") {
                if (*v != "zh" && *v != "en" && *v != "tw") {
                    error = "--lang is zh, en or tw";
                    return std::nullopt;
                }
                o.lang = *v;
            } else if (arg == "--dialup") {
                o.dialup = *v;
            } else if (arg == "--protocol") {
                protocol = *v;
            } else {
                encryption = *v;
            }
        } else if (const auto field = kTextOptions.find(arg); field != kTextOptions.end()) {
            const auto v = value();
            if (!v) {
                return std::nullopt;
            }
            if (v->empty()) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            o.*(field->second) = *v;
        } else if (have_command && o.command == Command::Autostart && !o.autostart &&
                   (arg == "on" || arg == "off")) {
            // Accepted only after autostart and only once: after the first, !o.autostart is false,
            // so a second on or off is an unknown argument.
            o.autostart = arg == "on";
        } else if (arg == "test" && !have_command) {
            // The test mode takes none of the options above: it must come first.
            error = "the test mode takes no global options: qorctl test dial|connect|restore ...";
            // Every test seen before a command word ends here; after one it is an unknown
            // argument.
            return std::nullopt;
        } else if (const auto command = kCommands.find(arg);
                   command != kCommands.end() && !have_command) {
            o.command = command->second;
            have_command = true;
        } else {
            error = "unknown argument '" + std::string(arg) + "'";
            return std::nullopt;
        }
    }
    // Cross-checks run after the whole line, since options may precede the command word: "--area X
    // lines" is accepted, "--line L status" fails below.
    if (!have_command) {
        error = "no command given";
        return std::nullopt;
    }
    if (o.password_stdin && !o.password_file.empty()) {
        error = "--password-stdin and --password-file exclude each other";
        return std::nullopt;
    }
    if (!o.area.empty() && !takes_area(o.command)) {
        error = "--area belongs to lines, ping and connect";
        return std::nullopt;
    }
    if (!o.search.empty() && o.command != Command::Lines) {
        error = "--search belongs to lines";
        return std::nullopt;
    }
    const bool connect = o.command == Command::Connect;
    if (!o.line.empty() && !connect) {
        error = "--line belongs to connect";
        return std::nullopt;
    }
    if ((!protocol.empty() || !encryption.empty()) && !connect) {
        error = "--protocol and --encryption belong to connect";
        return std::nullopt;
    }
    // connect is the only command with a required option.
    if (connect && o.line.empty()) {
        error = "connect needs --line";
        return std::nullopt;
    }
    if (!protocol.empty() && protocol != "pptp" && protocol != "l2tp") {
        error = "--protocol is pptp or l2tp";
        return std::nullopt;
    }
    // Without --protocol l2tp stays false, so PPTP is the default; strong_encryption changes only
    // when --encryption is given.
    o.l2tp = protocol == "l2tp";
    if (!encryption.empty()) {
        if (encryption != "strong" && encryption != "optional") {
            error = "--encryption is strong or optional";
            return std::nullopt;
        }
        o.strong_encryption = encryption == "strong";
    }
    // dialup keeps the CtlOptions default unless --dialup replaced it, so it is checked here
    // rather than when read.
    if (o.dialup != "pppd" && o.dialup != "helper" && o.dialup != "sim") {
        error = "--dialup is pppd, helper or sim";
        return std::nullopt;
    }
    return o;
}

// parse_ctl_options refuses both flags together, so at most one branch applies; nullopt, when
// neither was given, leaves start to use the remembered password.
std::optional<std::string> read_password(const CtlOptions& options) {
    std::string password;
    if (options.password_stdin) {
        // An empty line counts as no password and throws, so an empty password is never returned.
        if (!programs::read_password_line(std::cin, password) || password.empty()) {
            throw std::runtime_error("no password on standard input");
        }
        return password;
    }
    if (!options.password_file.empty()) {
        std::ifstream in(options.password_file);
        // Only the first line is read; a missing or unreadable file and an empty line give the
        // same message.
        if (!in || !programs::read_password_line(in, password) || password.empty()) {
            throw std::runtime_error("cannot read a password from " + options.password_file);
        }
        return password;
    }
    return std::nullopt;
}

}  // namespace qor::ctl
