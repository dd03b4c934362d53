/*
 * Gives each test a dbus-daemon of its own. It makes a scratch folder, writes a config into it
 * whose policy lets every user own names and send or receive anything on a socket there, and
 * spawns the daemon with its stdout on a pipe. The first line the daemon prints becomes the
 * address. The destructor terminates and reaps the daemon, then removes the folder.
 */
#include "private_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace qor::helper_test {

PrivateBus::PrivateBus() {
    // mkdtemp overwrites the XXXXXX in place, so scratch then holds the real folder path.
    char scratch[] = "/tmp/qor-helper-bus-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
        return;
    }
    folder_ = scratch;
    // Another uid must reach the socket inside.
    ::chmod(scratch, 0755);
    const std::string config = folder_ + "/bus.conf";
    std::ofstream(config)
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
        << folder_ << R"(/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
    // Without a pipe the bus is never spawned and address_ stays empty.
    int out[2];
    if (::pipe(out) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child keeps only the write end, as its stdout.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // As a user it cannot raise its file limit, and says so on every start.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string config_arg = "--config-file=" + config;
    const char* argv[] = {"dbus-daemon", "--nofork", config_arg.c_str(), "--print-address=1",
                          nullptr};
    const int spawned =
        posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        // Marking pid_ as -1 keeps the destructor from signalling a process that was never
        // spawned.
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    // The daemon prints its address once it listens.
    std::string line;
    char c = 0;
    // Reads one byte at a time up to the newline, so nothing past the address is consumed. On
    // end-of-file or an error the line stays as read so far, possibly empty.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    ::close(out[0]);
    address_ = line;
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace qor::helper_test
