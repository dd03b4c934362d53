/*
 * Implements the X11 test helpers with POSIX calls. Child processes are started with fork and
 * execvpe, with their stdout sent into a pipe that read_line_from splits into lines, and bytes
 * left past a newline are kept in the buffer for the next call. Waiting polls waitpid against a
 * deadline. Stopping sends SIGTERM, then SIGKILL after 3 s. Xvfb is started with -displayfd, and
 * the display number it writes back becomes the ":N" name.
 */
#include "x11_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace qor::qt::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into the strings' own storage, so `values` must outlive the result and stay
// unchanged; the trailing nullptr ends the list, as exec requires.
std::vector<char*> c_strings(std::vector<std::string>& values) {
    std::vector<char*> result;
    for (auto& v : values) {
        result.push_back(v.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads one line from `fd` into `buffer` within `timeout`.
std::optional<std::string> read_line_from(int fd, std::string& buffer,
                                          std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so several partial reads together still stay within `timeout`.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // The buffer is checked first, so a line left over from an earlier read is returned
        // without polling.
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            auto line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{fd, POLLIN, 0};
        // A poll that times out or is interrupted loops back, and the deadline check ends the
        // wait.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[512];
        const auto n = read(fd, chunk, sizeof chunk);
        // Zero means the writer closed its end; an unfinished line then stays in the buffer and
        // nothing is returned.
        if (n <= 0) {
            return std::nullopt;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

// Checks every 10 ms: the exit code for a normal exit, 128 plus the signal number for a killed
// process (SIGTERM gives 143), or -1 if it is still running at the deadline.
int wait_for(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The blocking waitpid after SIGKILL reaps the process, so it is not left as a zombie.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    if (wait_for(pid, std::chrono::milliseconds(3000)) == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

// An unset PATH falls back to "/usr/bin:/bin", which checks /usr/bin/<program> and then
// /bin/<program>.
bool have_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto dir = rest.substr(0, colon);
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return false;
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv,
                                                  const std::vector<std::string>& extra_env) {
    int pipe_fds[2];
    // Both ends close on exec; dup2 gives the child's stdout a copy without that flag, so only
    // stdout survives into the program.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return nullptr;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // The arguments are copied because c_strings needs strings it can point into.
    auto args = argv;
    auto c_args = c_strings(args);
    auto c_env = c_strings(env);
    // Everything the child needs is built before the fork, so the child only calls dup2, exec and
    // _exit.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        execvpe(c_args[0], c_args.data(), c_env.data());
        // A failed exec ends the child with 127, which wait() then reports.
        _exit(127);
    }
    // The parent closes its write end, so reads see end of output once the child's stdout closes.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, pipe_fds[0]));
}

// A process already reaped by wait() is not signalled again.
ChildProcess::~ChildProcess() {
    if (!reaped_) {
        stop(pid_);
    }
    close(out_);
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
    return read_line_from(out_, buffer_, timeout);
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    const int status = wait_for(pid_, timeout);
    reaped_ = status != -1;
    return status;
}

std::unique_ptr<XvfbSession> XvfbSession::start() {
    if (!have_program("Xvfb")) {
        return nullptr;
    }
    // This pipe has no close-on-exec, so the write end stays open in Xvfb for -displayfd.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        const auto fd = std::to_string(pipe_fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return nullptr;
    }
    std::string buffer;
    // Xvfb writes its display number followed by a newline; it gets 10 s to do so.
    auto number = read_line_from(pipe_fds[0], buffer, std::chrono::milliseconds(10000));
    close(pipe_fds[0]);
    if (!number || number->empty()) {
        stop(pid);
        return nullptr;
    }
    // A number such as "1" becomes the display ":1".
    return std::unique_ptr<XvfbSession>(new XvfbSession(pid, ":" + *number));
}

XvfbSession::~XvfbSession() {
    stop(pid_);
}

}  // namespace qor::qt::testing
