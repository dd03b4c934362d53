#pragma once
// Other processes as the L2TP preparation needs them: a snapshot of the running processes in
// order, a process's command line, termination, and whether this process holds the rights to
// change the host's network set-up.

#include <optional>
#include <vector>

#include "util/text.h"

namespace qor {

struct ProcessEntry {
    int pid = 0;
    text exe_name;  // executable file name without folder, as the system reports it
};

class Processes {
public:
    virtual ~Processes() = default;
    // Every process visible to this one, in the system's order.
    virtual std::vector<ProcessEntry> snapshot() = 0;
    // The command line, arguments joined by single spaces; nullopt when it cannot be read.
    virtual std::optional<text> command_line(int pid) = 0;
    // Ends the process at once. False when it could not be ended.
    virtual bool terminate(int pid) = 0;
    // True when this process may change routes, services and dial-up state.
    virtual bool has_network_admin_rights() = 0;
};

}  // namespace qor
