#pragma once
// A session bus of the test's own (a dbus-daemon on a socket in a temporary folder), optionally
// with a real Secret Service on it: gnome-keyring-daemon, its login keyring made and unlocked
// with a test password under a temporary home. Nothing of the user's own session is touched.
// `skip_reason()` says why the test cannot run here (a program missing or not coming up).

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace qor::testing {

class PrivateKeyring {
public:
    enum class With { Keyring, NothingElse };

    explicit PrivateKeyring(With with) {
        const std::string run = folder_.file("run");
        const std::string home = folder_.file("home");
        std::filesystem::create_directories(run);
        std::filesystem::create_directories(home);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        // No service folders: on this bus nothing starts on demand, so without the keyring
        // daemon nobody answers for the Secret Service.
        std::ofstream(folder_.file("bus.conf"))
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << run
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n";
        address_ = start_bus();
        if (address_.empty()) {
            skip_ = "dbus-daemon did not start a private bus";
            return;
        }
        if (with == With::Keyring) {
            start_keyring(home, run);
        }
    }

    ~PrivateKeyring() {
        for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    const std::string& skip_reason() const { return skip_; }
    // The keyring daemon stops answering (its requests wait on the bus) until resumed: a
    // Secret Service that hangs after it has answered.
    void pause_keyring() const { signal_keyring(SIGSTOP); }
    void resume_keyring() const { signal_keyring(SIGCONT); }
    const std::string& address() const { return address_; }
    std::string file(const std::string& name) const { return folder_.file(name); }

private:
    // Never -1 to kill(), which would mean every process this user may signal.
    void signal_keyring(int signal) const {
        if (keyring_pid_ > 0) {
            ::kill(keyring_pid_, signal);
        }
    }

    // In a started daemon: it ends with the test program even when that crashes, and what it
    // says goes to a log beside it rather than into the test's output (or a pipe the test's
    // caller waits to see closed).
    void quiet_child(const char* log_name) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int quiet = ::open("/dev/null", O_WRONLY);
        const int log = ::open(folder_.file(log_name).c_str(), O_WRONLY | O_CREAT, 0600);
        ::dup2(quiet, 1);
        ::dup2(log, 2);
    }

    // dbus-daemon writes its address to a pipe once it listens.
    std::string start_bus() {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
            return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe_fds[1], 3);
            quiet_child("bus.log");
            const std::string config = "--config-file=" + folder_.file("bus.conf");
            ::execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--print-address=3",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        if (pid < 0) {
            ::close(pipe_fds[0]);
            return {};
        }
        pids_.push_back(pid);
        std::string address;
        char c = 0;
        while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        ::close(pipe_fds[0]);
        return address;
    }

    // The daemon reads the login keyring's password on standard input, makes the keyring and
    // unlocks it; it answers on the bus once it has taken the Secret Service's name, which it
    // does only after that.
    void start_keyring(const std::string& home, const std::string& run) {
        if (::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
            skip_ = "gnome-keyring-daemon is not installed (scripts/setup.sh installs it)";
            return;
        }
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) {
            skip_ = "no pipes";
            return;
        }
        const std::vector<std::string> env = {
            "HOME=" + home,
            "XDG_RUNTIME_DIR=" + run,
            "XDG_DATA_HOME=" + home + "/.local/share",
            "XDG_CONFIG_HOME=" + home + "/.config",
            "DBUS_SESSION_BUS_ADDRESS=" + address_,
            "PATH=/usr/bin:/bin",
        };
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in[0], 0);
            quiet_child("keyring.log");
            std::vector<char*> envp;
            for (const auto& e : env) {
                envp.push_back(const_cast<char*>(e.c_str()));
            }
            envp.push_back(nullptr);
            ::execle("/usr/bin/gnome-keyring-daemon", "gnome-keyring-daemon", "--foreground",
                     "--unlock", "--components=secrets", static_cast<char*>(nullptr), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        if (pid < 0) {
            skip_ = "gnome-keyring-daemon cannot be started";
            ::close(in[1]);
            return;
        }
        pids_.push_back(pid);
        keyring_pid_ = pid;
        static constexpr char password[] = "test keyring password";
        const bool sent = ::write(in[1], password, sizeof password - 1) ==
                          static_cast<ssize_t>(sizeof password - 1);
        ::close(in[1]);
        if (!sent || !wait_for_secret_service(pid)) {
            skip_ = "gnome-keyring-daemon did not come up on the private bus";
        }
    }

    // The daemon takes the Secret Service's name once its keyring is unlocked; it says nothing
    // else. Waits for that, or for the daemon to end.
    bool wait_for_secret_service(pid_t daemon) {
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (bus == nullptr) {
            return false;
        }
        bool owned = false;
        for (int tries = 0; tries < 1000 && !owned; ++tries) {
            if (::waitpid(daemon, nullptr, WNOHANG) == daemon) {
                pids_.pop_back();
                keyring_pid_ = -1;
                break;
            }
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (reply != nullptr) {
                gboolean has = FALSE;
                g_variant_get(reply, "(b)", &has);
                g_variant_unref(reply);
                owned = has != FALSE;
            }
            if (!owned) {
                ::usleep(10000);
            }
        }
        g_object_unref(bus);
        return owned;
    }

    TempFolder folder_;
    std::string address_;
    std::string skip_;
    std::vector<pid_t> pids_;
    pid_t keyring_pid_ = -1;
};

}  // namespace qor::testing
