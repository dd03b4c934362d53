#pragma once
// SIGTERM, SIGHUP and SIGINT end the client in order: the handler only wakes the window thread,
// which then disconnects and closes as the user's own close would, putting the host back.

#include <functional>

namespace qor {

// Installs the handlers; `end` runs on the window thread at the first of these signals.
// Returns false when they could not be installed.
bool on_termination_signals(std::function<void()> end);

}  // namespace qor
