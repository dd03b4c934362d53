// A stand-in for pppd in tests: it records how it was started and the option files it was
// given, then follows the scenario in QOR_FAKE_PPPD_SCENARIO:
//   "exit N [after MS]"              ends with status N
//   "up IF LOCAL REMOTE [tx B] [rx B] [child] [hangup-status N]"
//                                     fakes the interface's statistics under QOR_FAKE_SYS,
//                                     runs the entry's ip-up script as pppd would, optionally
//                                     starts a child (as pppd starts pptp), and stays until
//                                     SIGTERM or SIGHUP, then exits with 16 (or N).
// QOR_FAKE_PPPD_LOG holds lines that it appends to the `logfile` of its options first, as pppd
// logs its progress (an authentication failure, say) before it ends.
// QOR_FAKE_PPPD_RECORD names a folder for argv.txt and copies of the option files.
// Started as xl2tpd ("-D -c CONFIG -C PIPE ..."), it first waits for the call command on the
// control pipe (recorded as control.txt), then plays pppd in a child that takes the LAC's
// pppoptfile as its options, and stays (as xl2tpd does) until SIGTERM or SIGHUP; then it records
// in xl2tpd-end.txt whether its pppd had ended before it was asked to end itself.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pppd_words.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Options from the command line and every file they include, in pppd's order.
void collect_options(const std::vector<std::string>& words,
                     std::map<std::string, std::string>& opts, const std::string& record) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (i + 1 >= words.size()) {
            break;
        }
        if (w == "file") {
            const std::string content = read_all(words[i + 1]);
            if (!record.empty()) {
                std::ofstream(record + "/" + base_name(words[i + 1]), std::ios::binary) << content;
            }
            collect_options(qor::testing_support::split_pppd_words(content), opts, record);
            ++i;
        } else if (w == "ipparam" || w == "ip-up-script" || w == "linkname" || w == "logfile") {
            opts[w] = words[++i];
        }
    }
}

void stop_on_signals() {
    // No SA_RESTART: a wait in progress returns so that the signal is seen.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// xl2tpd's part: its pppd runs as a child; it reaps it and stays for further calls.
void serve_as_xl2tpd(pid_t pppd, const std::string& record) {
    stop_on_signals();
    bool pppd_ended = false;
    while (!g_stop) {
        if (waitpid(pppd, nullptr, 0) == pppd) {
            pppd_ended = true;
            break;
        }
        if (errno != EINTR) {
            break;
        }
    }
    while (!g_stop) {
        pause();
    }
    pppd_ended = pppd_ended || waitpid(pppd, nullptr, WNOHANG) == pppd;
    if (!record.empty()) {
        std::ofstream(record + "/xl2tpd-end.txt")
            << (pppd_ended ? "after pppd" : "before pppd") << "\n";
    }
}

void write_counter(const std::string& path, const std::string& value) {
    std::ofstream(path) << value << "\n";
}
}  // namespace

int main(int argc, char** argv) {
    const std::string record = env("QOR_FAKE_PPPD_RECORD");
    if (!record.empty()) {
        std::ofstream out(record + "/argv.txt");
        for (int i = 0; i < argc; ++i) {
            out << argv[i] << "\n";
        }
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "-D") {
        std::string config, pipe;
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "-c")
                config = args[i + 1];
            if (args[i] == "-C")
                pipe = args[i + 1];
        }
        std::string command;
        std::getline(std::ifstream(pipe), command);
        if (!record.empty()) {
            std::ofstream(record + "/control.txt") << command << "\n";
        }
        std::istringstream lines(read_all(config));
        args.clear();
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pppoptfile = ", 0) == 0) {
                args = {"file", line.substr(13)};
            }
        }
        if (const pid_t pppd = fork(); pppd != 0) {
            serve_as_xl2tpd(pppd, record);
            return 0;
        }
    }
    std::map<std::string, std::string> opts;
    collect_options(args, opts, record);
    if (!opts["logfile"].empty()) {
        std::ofstream(opts["logfile"], std::ios::app) << env("QOR_FAKE_PPPD_LOG");
    }

    std::istringstream scenario(env("QOR_FAKE_PPPD_SCENARIO"));
    std::string kind;
    scenario >> kind;
    if (kind == "exit") {
        int status = 0;
        std::string word;
        int after = 0;
        scenario >> status;
        if (scenario >> word && word == "after") {
            scenario >> after;
        }
        usleep(static_cast<useconds_t>(after) * 1000);
        return status;
    }
    if (kind != "up") {
        return 1;
    }
    stop_on_signals();
    std::string interface, local, remote, word;
    scenario >> interface >> local >> remote;
    std::string tx = "0", rx = "0";
    int hangup_status = 16;
    bool child = false;
    while (scenario >> word) {
        if (word == "tx") {
            scenario >> tx;
        } else if (word == "rx") {
            scenario >> rx;
        } else if (word == "child") {
            child = true;
        } else if (word == "hangup-status") {
            scenario >> hangup_status;
        }
    }
    if (child && fork() == 0) {
        execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string sys = env("QOR_FAKE_SYS");
    if (!sys.empty()) {
        const std::string stats = sys + "/" + interface + "/statistics";
        mkdir((sys + "/" + interface).c_str(), 0755);
        mkdir(stats.c_str(), 0755);
        write_counter(stats + "/tx_bytes", tx);
        write_counter(stats + "/rx_bytes", rx);
    }
    const pid_t script = fork();
    if (script == 0) {
        execl(opts["ip-up-script"].c_str(), opts["ip-up-script"].c_str(), interface.c_str(),
              "/dev/pts/9", "0", local.c_str(), remote.c_str(), opts["ipparam"].c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(script, &status, 0);
    while (!g_stop) {
        pause();
    }
    return hangup_status;
}
