/*
 * Runs a helper program without a shell, feeding `input` to its standard input through one pipe
 * and collecting its standard output from another, while standard error goes to /dev/null.
 * run_program first resolves argv[0] with find_program, then spawns the program. It writes all of
 * the input and closes that pipe, reads the output until end of file, and finally reaps the child.
 */
#include "platform/linux/program_runner.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace qor::linux_impl {

namespace {
// Both ends are close-on-exec, so the child gets only the copies dup2'd onto its standard streams.
// The destructor closes whatever ends are still open, so every early return releases them.
struct Pipe {
    int fds[2] = {-1, -1};
    bool open() { return pipe2(fds, O_CLOEXEC) == 0; }
    void close_end(int i) {
        if (fds[i] >= 0) {
            ::close(fds[i]);
            fds[i] = -1;
        }
    }
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
};
}  // namespace

std::string find_program(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to "/usr/bin:/bin".
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The `<=` lets the entry after the last colon be tried. Empty entries are skipped: for "a::b"
    // only "a/name" and "b/name" are checked.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

std::optional<ProgramResult> run_program(const std::vector<std::string>& argv,
                                         const std::string& input) {
    if (argv.empty()) {
        return std::nullopt;
    }
    std::string program = find_program(argv[0]);
    if (program.empty()) {
        return std::nullopt;
    }
    Pipe in;
    Pipe out;
    if (!in.open() || !out.open()) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    // The parent drops the child's ends. Otherwise its own copies would keep either pipe open, and
    // neither side would ever see end of file.
    in.close_end(0);
    out.close_end(1);

    // Inputs are a few lines, well below a pipe's capacity, so writing first cannot block on
    // a child that waits for us to read.
    // A child that exits without reading must not take us down with SIGPIPE.
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = ::write(in.fds[1], input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing the write end is what lets the child see end of file on its input.
    in.close_end(1);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE raised by our write is consumed only when the caller had not already blocked it. A
    // SIGPIPE pending under the caller's own mask is left alone.
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&previous, SIGPIPE) == 0) {
        timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    ProgramResult result;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(out.fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    // The wait is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that exits with status 3 gives 3, and one killed by a signal gives -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qor::linux_impl
