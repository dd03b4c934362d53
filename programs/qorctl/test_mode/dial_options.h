#pragma once
// The test mode's dial command line. Credentials never come from it: a password on a command
// line is readable by every user through /proc, so it is read from standard input or a file.

#include <optional>
#include <string>

namespace qor::test_mode {

struct DialOptions {
    std::string service = "pppd";  // or "helper" or "sim"
    std::string sim_scenario;      // scenario file of the simulated service
    std::string phonebook_dir;     // empty: the dial-up layer's default
    std::string pppd_program;      // empty: the dial-up layer's default
    bool l2tp = false;
    bool strong_encryption = true;
    std::string server;
    std::string user;
    std::string password;
    std::string entry_name;  // empty: made from the clock, as the client names its entries
    int watchdog_ms = 14000;
    int hold_ms = 0;      // 0: stay connected until SIGINT or SIGTERM
    int counters_ms = 0;  // 0: counters only at the end
    int redials = 0;      // how often a dropped connection is dialled again
};

// Parses `argv` (after the program name). On failure returns nothing and sets `error`.
// --password-stdin takes the first line of standard input, --password-file that of a file.
std::optional<DialOptions> parse_dial_options(int argc, char** argv, std::string& error);

const char* dial_usage();

}  // namespace qor::test_mode
