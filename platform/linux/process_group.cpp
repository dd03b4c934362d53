#include "platform/linux/process_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace qor::linux_impl {

StartResult start_in_own_group(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {-1, errno};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {-1, e};
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(args[0], args.data());
        const int e = errno;
        [[maybe_unused]] auto n = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    // Set it from both sides so a signal to the group cannot race the child's own setpgid.
    ::setpgid(pid, pid);
    ::close(report[1]);
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &exec_error, sizeof exec_error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof exec_error) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {-1, exec_error};
    }
    return {pid, 0};
}

ExitState poll_exit(pid_t pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r != pid) {
        if (r < 0 && errno == ECHILD) {
            return {true, false, 0};
        }
        return {};
    }
    if (WIFSIGNALED(status)) {
        return {true, true, WTERMSIG(status)};
    }
    return {true, false, WEXITSTATUS(status)};
}

std::vector<pid_t> descendants_of(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') {
                continue;
            }
            std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The command name may hold spaces and parentheses: fields resume after the last ')'.
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream fields(line.substr(close + 1));
            char state = 0;
            pid_t parent = 0;
            if (fields >> state >> parent) {
                children.emplace(parent, static_cast<pid_t>(pid));
            }
        }
        ::closedir(proc);
    }
    std::vector<pid_t> result;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t p = pending.back();
        pending.pop_back();
        const auto [from, to] = children.equal_range(p);
        for (auto it = from; it != to; ++it) {
            result.push_back(it->second);
            pending.push_back(it->second);
        }
    }
    return result;
}

bool has_ended(pid_t pid) {
    if (pid <= 1 || ::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 2, " Z") == 0;
}

void signal_group(pid_t pid, int sig) {
    if (pid <= 1) {
        return;
    }
    const auto below = descendants_of(pid);
    ::kill(-pid, sig);
    ::kill(pid, sig);
    for (pid_t d : below) {
        ::kill(d, sig);
    }
}

std::string command_line_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace qor::linux_impl
