#pragma once
// The dial-up layer's leftovers on this host: processes read from /proc and ended by signals to
// their group and descendants (asked first, then forced), files removed from their folder
// without following links.

#include "platform/host_leftovers.h"

namespace qor::linux_impl {

class ProcHostLeftovers : public HostLeftovers {
public:
    // `grace_ms`: how long a process may take to end when asked before it is killed.
    explicit ProcHostLeftovers(int grace_ms = 3000) : grace_ms_(grace_ms) {}

    std::optional<std::uint64_t> process_start_time(int pid) override;
    bool end_process_tree(int pid) override;
    bool remove_file(const std::string& folder, const std::string& name) override;

private:
    int grace_ms_;
};

}  // namespace qor::linux_impl
