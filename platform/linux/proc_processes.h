#pragma once
// Processes read from /proc: the snapshot in pid order, command lines from
// /proc/<pid>/cmdline, termination by SIGKILL, and the rights check (root or CAP_NET_ADMIN).

#include <string>

#include "platform/processes.h"

namespace qor::linux_impl {

class ProcProcesses : public Processes {
public:
    explicit ProcProcesses(std::string proc_root = "/proc") : root_(std::move(proc_root)) {}

    std::vector<ProcessEntry> snapshot() override;
    std::optional<text> command_line(int pid) override;
    bool terminate(int pid) override;
    bool has_network_admin_rights() override;

private:
    std::string root_;
};

}  // namespace qor::linux_impl
