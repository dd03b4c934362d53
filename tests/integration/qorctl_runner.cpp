/*
 * Runs qorctl as a child process with its standard streams bound to numbered files in the folder.
 * start() writes the input, spawns the program and returns the pid with the output paths. finish()
 * waits for the child, kills it at the limit, and reads both files back; run() is start() followed
 * by finish().
 */
#include "qorctl_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <fstream>
#include <sstream>

#include "shared/spawned_program.h"

namespace qor::test {

namespace {

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// runs_ gives each run its own files: the third run uses run3.in, run3.out and run3.err, and
// earlier output stays.
std::filesystem::path QorctlRunner::file(const char* what) const {
    return folder_ / ("run" + std::to_string(runs_) + "." + what);
}

QorctlRunner::Started QorctlRunner::start(const std::vector<std::string>& args,
                                          const std::string& input) {
    // The counter goes up before any file name is made, so in, out and err all share the new
    // number.
    ++runs_;
    { std::ofstream(file("in"), std::ios::binary) << input; }
    // argv points into argv_text, so argv_text must stay alive until posix_spawn returns.
    std::vector<std::string> argv_text{QORCTL_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, file("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    // environ hands the child this process's environment, including any DBUS_SYSTEM_BUS_ADDRESS a
    // test has set.
    const int rc = posix_spawn(&pid, QORCTL_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return {rc == 0 ? pid : -1, file("out"), file("err")};
}

CtlResult QorctlRunner::finish(const Started& run, std::chrono::milliseconds limit) {
    CtlResult r;
    if (run.pid <= 0) {
        return r;
    }
    r.status = wait_for_exit(run.pid, limit);
    // On timeout the status stays -1, and the child is killed and reaped before its files are
    // read.
    if (r.status == -1) {
        ::kill(run.pid, SIGKILL);
        wait_for_exit(run.pid, std::chrono::seconds(10));
    }
    r.out = read_all(run.out);
    r.err = read_all(run.err);
    return r;
}

CtlResult QorctlRunner::run(const std::vector<std::string>& args, const std::string& input,
                            std::chrono::milliseconds limit) {
    return finish(start(args, input), limit);
}

}  // namespace qor::test
