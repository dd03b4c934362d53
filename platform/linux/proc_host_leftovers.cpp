#include "platform/linux/proc_host_leftovers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/linux/process_group.h"

namespace qor::linux_impl {

namespace {
bool tree_ended(pid_t pid) {
    const auto below = descendants_of(pid);
    return has_ended(pid) && std::all_of(below.begin(), below.end(), has_ended);
}

bool wait_for_end(pid_t pid, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!tree_ended(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(10000);
    }
    return true;
}
}  // namespace

std::optional<std::uint64_t> ProcHostLeftovers::process_start_time(int pid) {
    return linux_impl::process_start_time(pid);
}

bool ProcHostLeftovers::end_process_tree(int pid) {
    // Asked first: pppd puts back the default route it replaced only when it ends in order.
    signal_group(pid, SIGTERM);
    if (wait_for_end(pid, grace_ms_)) {
        return true;
    }
    signal_group(pid, SIGKILL);
    return wait_for_end(pid, 1000);
}

bool ProcHostLeftovers::remove_file(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return false;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // No folder, no file; a folder that became a link is not the one the files were in.
        return errno == ENOENT;
    }
    struct stat st {};
    bool gone = false;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
        gone = ::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT;
    }
    ::close(fd);
    return gone;
}

}  // namespace qor::linux_impl
