#pragma once
// The exit status of every qorctl command. Scripts branch on these, so a value keeps its meaning
// once released; the --help text and the manual page list the same table.

namespace qor::ctl {

enum ExitCode : int {
    kOk = 0,
    kFailed = 1,            // anything not listed below (a dial-up service that cannot start ...)
    kUsage = 2,             // wrong command line
    kLoginRefused = 3,      // wrong user name or password, account expired or used up
    kBackendDown = 4,       // the provider's servers did not answer
    kUnknownLine = 5,       // no such area or line
    kConnectFailed = 6,     // the dial failed or the connection ended on its own
    kNotConnected = 7,      // status / disconnect: no connection of qorctl is up
    kNoLogin = 8,           // no password given and none remembered
    kNotAvailable = 9,      // the speed test cannot send echo requests on this host
    kAlreadyConnected = 10  // connect: another qorctl connection is up
};

inline constexpr char kExitCodeHelp[] =
    "Exit status:\n"
    "  0  success (status: connected)\n"
    "  1  other failure\n"
    "  2  wrong command line\n"
    "  3  login refused: wrong user name or password, account expired or used up\n"
    "  4  the provider's servers did not answer\n"
    "  5  no such area or line\n"
    "  6  the connection failed or ended\n"
    "  7  not connected (status, disconnect)\n"
    "  8  no password given and none remembered (run 'qorctl login' first)\n"
    "  9  speed test not available on this host\n"
    " 10  already connected\n";

}  // namespace qor::ctl
