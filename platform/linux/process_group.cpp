/*
 * Starts a program as leader of its own process group. One pipe holds the child until the parent
 * has run a hook, and another carries back the errno of a failed exec. Other helpers reap exits
 * without blocking, map parents to children from /proc to find descendants, tell ended or zombie
 * pids, signal a group with its tree and read a start time.
 */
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
    return start_in_own_group(argv, {});
}

StartResult start_in_own_group(const std::vector<std::string>& argv,
                               const std::function<void(pid_t)>& before_exec) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        // The pointers borrow argv's strings; execv does no PATH search, so args[0] must be a
        // path.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    // O_CLOEXEC closes the write end on a successful exec, so the parent's read then returns 0.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {-1, errno};
    }
    // The child runs the program only once it reads a byte here.
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return {-1, e};
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        for (int fd : {report[0], report[1], go[0], go[1]}) {
            ::close(fd);
        }
        return {-1, e};
    }
    if (pid == 0) {
        ::close(go[1]);
        char byte = 0;
        ssize_t got;
        do {
            got = ::read(go[0], &byte, 1);
        } while (got < 0 && errno == EINTR);
        // If the parent closes the pipe without writing, the child exits with 127 and runs
        // nothing.
        if (got != 1) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // The signal mask survives fork and exec, so it is cleared for the program.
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
    ::close(go[0]);
    // The hook gets the pid while the child still waits before exec, so what it sets up is in
    // place before the program runs.
    if (before_exec) {
        before_exec(pid);
    }
    const char byte = 1;
    ssize_t sent;
    do {
        sent = ::write(go[1], &byte, 1);
    } while (sent < 0 && errno == EINTR);
    ::close(go[1]);
    ::close(report[1]);
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &exec_error, sizeof exec_error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // A full int means exec failed, and the child is reaped at once so no zombie remains; a read
    // of 0 means exec succeeded.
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
    // 0 means still running and gives a default ExitState; ECHILD means the pid is not a child to
    // wait for, and it is reported as ended with code 0.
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
            // After the ')' come the state and then the parent pid, fields three and four.
            if (fields >> state >> parent) {
                children.emplace(parent, static_cast<pid_t>(pid));
            }
        }
        ::closedir(proc);
    }
    std::vector<pid_t> result;
    std::vector<pid_t> pending{root};
    // Walks the map depth-first: root's children, then theirs, in no fixed order.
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
    // Pids 0 and 1 count as ended so they are never waited on, as does any pid that kill with
    // signal 0 cannot reach.
    if (pid <= 1 || ::kill(pid, 0) != 0) {
        return true;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    // A zombie (state Z) has ended though unreaped; a stat without ')' counts as ended too.
    return close == std::string::npos || stat.compare(close + 1, 2, " Z") == 0;
}

void signal_group(pid_t pid, int sig) {
    if (pid <= 1) {
        return;
    }
    // Descendants are listed before any signal, while their parent links still tie them to pid.
    const auto below = descendants_of(pid);
    ::kill(-pid, sig);
    ::kill(pid, sig);
    for (pid_t d : below) {
        ::kill(d, sig);
    }
}

std::optional<std::uint64_t> process_start_time(pid_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    // Fields resume after the command name with the third, the state; the start time is the
    // twenty-second.
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Skips fields three through twenty-one so the next read is the start time.
    for (int number = 3; number < 22; ++number) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    unsigned long long start = 0;
    if (!(fields >> start)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(start);
}

}  // namespace qor::linux_impl
