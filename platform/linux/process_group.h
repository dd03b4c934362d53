#pragma once
// Starts a program in a process group of its own and ends it with everything it started, so
// that a pppd which never came up leaves no pptp or xl2tpd child behind.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qor::linux_impl {

struct StartResult {
    pid_t pid = -1;  // also the process group id
    int error = 0;   // errno of a failed fork or exec
};

// argv[0] is the program's path. No shell is involved; the environment is inherited.
StartResult start_in_own_group(const std::vector<std::string>& argv);
// The same, with `before_exec` called with the new process's id while it waits to run the
// program: what it writes down about the process exists before the program does. Should the
// caller die before `before_exec` returns, the program never runs.
StartResult start_in_own_group(const std::vector<std::string>& argv,
                               const std::function<void(pid_t)>& before_exec);

struct ExitState {
    bool exited = false;
    bool signalled = false;
    int code = 0;  // exit status, or the signal number
};

// Non-blocking check; once it reports an exit the process has been reaped.
ExitState poll_exit(pid_t pid);

// The processes below `pid` (children, grandchildren ...), read from /proc.
std::vector<pid_t> descendants_of(pid_t pid);

// True once `pid` is gone or only waits to be reaped; for a process that is not our child.
bool has_ended(pid_t pid);

// Sends `sig` to the group and to every descendant (which may have left the group).
void signal_group(pid_t pid, int sig);

// When `pid` started (clock ticks after boot, /proc/PID/stat); nothing when there is no such
// process. A later process given the same id has a later start time.
std::optional<std::uint64_t> process_start_time(pid_t pid);

}  // namespace qor::linux_impl
