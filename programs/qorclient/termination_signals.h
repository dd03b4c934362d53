#pragma once
// SIGTERM, SIGHUP and SIGINT end the client in order: the handler only wakes the window thread,
// which then disconnects and closes as the user's own close would, putting the host back.

#include <functional>

namespace qor {

// Installs the handlers; `end` runs on the window thread at the first of these signals, with its
// number. Returns false when they could not be installed.
bool on_termination_signals(std::function<void(int signal_number)> end);

// Ends the process as the signal's default action would: for a client that has changed nothing
// on the host yet, and may be inside a wait or a message box that no quit request reaches.
[[noreturn]] void end_as_signal_would(int signal_number);

}  // namespace qor
