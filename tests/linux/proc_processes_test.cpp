/*
 * Tests the Linux process view and service control against real child processes. StandInProcess
 * forks a shell script named like the service host, which blocks reading a pipe. The first test
 * waits until the probe sees both children's command lines, then expects the snapshot to list the
 * host, find_service_host to pick it over its sibling, and terminate to kill it while the sibling
 * keeps running. The other tests check that terminate refuses group-wide pids, that root has
 * network admin rights, and that only plain unit names reach systemctl.
 */
#include "platform/linux/proc_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hostnet/l2tp_preparation.h"
#include "platform/linux/systemctl_services.h"
#include "temp_folder.h"

namespace qor::linux_impl {
namespace {

// A shell script named like the service host that waits on a pipe; closing the pipe ends it.
class StandInProcess {
public:
    // The child's stdin becomes the pipe's read end, so the script's `read line` blocks until the
    // parent's write end closes. The child runs the script as `script -k argument`, and exits with
    // 127 if exec fails.
    StandInProcess(const std::string& script, const char* argument) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[0], 0);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(script.c_str(), script.c_str(), "-k", argument, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        // Only the parent holds the write end now, so closing it gives the shell end-of-file.
        write_end_ = fds[1];
    }
    // Closing the pipe comes first. A child not yet reaped is then killed and waited for, so no
    // zombie outlives the test.
    ~StandInProcess() {
        ::close(write_end_);
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int pid() const { return pid_; }
    // Waits for the process to end; true when a SIGKILL ended it.
    bool killed() {
        int status = 0;
        // reaped_ is set only when this wait really collected the child, so the destructor never
        // waits on a pid that is already reaped.
        reaped_ = ::waitpid(pid_, &status, 0) == pid_;
        return reaped_ && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // kill(pid, 0) alone still succeeds for a zombie, so the non-blocking waitpid must also report
    // no state change (0) for the child to count as running.
    bool running() const { return ::kill(pid_, 0) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    int pid_ = -1;
    int write_end_ = -1;
    bool reaped_ = false;
};

TEST(ProcProcessesTest, MatchingStandInIsFoundAndTerminatedOthersAreLeftAlone) {
    testing::TempFolder folder;
    const std::string script = folder.file("svchost.exe");
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nread line\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    StandInProcess other(script, "other");
    StandInProcess host(script, "netsvcs");
    // Let both shells start before the snapshot.
    for (int i = 0; i < 200; ++i) {
        ProcProcesses probe;
        const auto a = probe.command_line(host.pid());
        const auto b = probe.command_line(other.pid());
        if (a && b && a->find(u"netsvcs") != text::npos && b->find(u"other") != text::npos) {
            break;
        }
        ::usleep(10000);
    }

    ProcProcesses processes;
    bool listed = false;
    for (const auto& p : processes.snapshot()) {
        // The snapshot is expected to name the script's file, not the shell that runs it.
        listed |= p.pid == host.pid() && p.exe_name == u"svchost.exe";
    }
    EXPECT_TRUE(listed);
    // The folder in the rule keeps other service hosts on this machine out of the match.
    ServiceHostRule rule{u"SVCHOST.EXE", from_utf8(script) + u" -k netsvc"};
    // The rule's exe name differs in case, and its command line is a prefix of the host's `-k
    // netsvcs`, yet only the host is expected. The sibling runs `-k other`.
    ASSERT_EQ(find_service_host(processes, rule), host.pid());
    EXPECT_TRUE(processes.terminate(host.pid()));
    EXPECT_TRUE(host.killed());
    EXPECT_TRUE(other.running());
    // Once the host is killed and reaped, its command line is expected to read as empty text.
    EXPECT_EQ(getprocesscmdline(processes, host.pid()), u"");
}

// For kill(), pid 0 means the caller's process group and -1 means every process it may signal, so
// terminate must reject both.
TEST(ProcProcessesTest, TerminateRefusesGroupWidePids) {
    ProcProcesses processes;
    EXPECT_FALSE(processes.terminate(0));
    EXPECT_FALSE(processes.terminate(-1));
}

TEST(ProcProcessesTest, RootAlwaysHasNetworkRights) {
    ProcProcesses processes;
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root";
    }
    EXPECT_TRUE(processes.has_network_admin_rights());
}

TEST(SystemctlServicesTest, OnlyPlainUnitNamesReachTheCommandLine) {
    for (const char16_t* ok : {u"RasMan", u"xl2tpd.service", u"getty@tty1", u"a-b_c:d"}) {
        EXPECT_TRUE(valid_unit_name(ok)) << to_utf8(ok);
    }
    for (const char16_t* bad : {u"", u"--now", u"a b", u"a;reboot", u"../x", u"a/b", u"$(x)"}) {
        EXPECT_FALSE(valid_unit_name(bad)) << to_utf8(bad);
    }
    // No systemctl exists at this path. Both calls are expected to fail, whether through the name
    // check or the missing program.
    SystemctlServices services("/nonexistent/systemctl");
    EXPECT_FALSE(services.start(u"--help"));
    EXPECT_EQ(services.status(u"a;b"), ServiceState::Unknown);
}

}  // namespace
}  // namespace qor::linux_impl
