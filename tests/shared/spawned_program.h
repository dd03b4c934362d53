#pragma once
// Starting a program the tests drive from outside (the back end, mostly) and waiting for it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qor::test {

// Where a started program's output goes: standard output always, standard error when asked.
struct ProgramOutput {
    std::filesystem::path file;
    bool append = false;
    bool with_stderr = false;
};

// Starts `program` with `args`; -1 when it cannot start.
inline pid_t spawn_program(const std::string& program, std::vector<std::string> args,
                           const ProgramOutput& output) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.file.c_str(),
                                     O_WRONLY | O_CREAT | (output.append ? O_APPEND : O_TRUNC),
                                     0600);
    if (output.with_stderr) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Exit status of `pid` once it has ended (128 + signal when a signal ended it), -1 while it
// still runs after `limit`.
inline int wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace qor::test
