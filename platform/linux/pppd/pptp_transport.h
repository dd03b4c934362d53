#pragma once
// PPTP: pppd runs pptp-linux as its pty and is itself the supervised process, so its exit
// status, read together with its log, tells how a dial ended.

#include <optional>
#include <string>

#include "platform/linux/pppd/pppd_transport.h"

namespace qor::linux_impl {

class PptpTransport : public PppdTransport {
public:
    using PppdTransport::PppdTransport;

    TransportEntry entry(text_view server) const override;
    std::vector<std::string> command() const override;
    DialCheck check(pid_t leader) override;
    int code_for_exit(const ExitState& exit) const override;
};

// The peer options that make pppd reach `server` through `pptp_program`; nothing when the
// server may not reach the shell pppd runs the pty command with.
std::optional<std::string> pptp_peer_options(std::string_view pptp_program, text_view server);

}  // namespace qor::linux_impl
