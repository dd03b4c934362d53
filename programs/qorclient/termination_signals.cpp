/*
 * Turns SIGTERM, SIGHUP and SIGINT into a callback on the window thread. The handler writes the
 * signal number as one byte into a pipe, and a QSocketNotifier on the read end drains the pipe and
 * calls end once.
 */
#include "termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace qor {

namespace {

// Filled by on_termination_signals before any handler is installed; the handler writes to the
// write end.
int wake_fds[2] = {-1, -1};

extern "C" void wake_window_thread(int signal_number) {
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    [[maybe_unused]] const auto written = ::write(wake_fds[1], &byte, 1);
}

}  // namespace

bool on_termination_signals(std::function<void(int signal_number)> end) {
    if (::pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(wake_fds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, end = std::move(end)] {
        unsigned char byte = 0;
        int first = 0;
        // The read end is non-blocking, so this loop drains every queued byte and then stops; the
        // first byte names the signal that is reported.
        while (::read(wake_fds[0], &byte, 1) == 1) {
            if (first == 0) {
                first = byte;
            }
        }
        // A second signal while the close runs must not start it again.
        notifier->setEnabled(false);
        end(first);
    });
    struct sigaction action {};
    action.sa_handler = wake_window_thread;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        ok = ::sigaction(signal_number, &action, nullptr) == 0 && ok;
    }
    return ok;
}

// Restoring the default action first lets raise end the process; if raise returns, _exit gives the
// shell's 128 plus the signal number.
void end_as_signal_would(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace qor
