#pragma once
// L2TP: an xl2tpd of the entry's own runs one LAC whose pppd reads the entry's peer file. The
// layer supervises xl2tpd and sets the call going on its control pipe. xl2tpd passes no pppd
// status on, so a failure shows in the log of the pppd it started, or in that pppd being gone.

#include <chrono>
#include <optional>
#include <string>

#include "platform/linux/pppd/pppd_transport.h"

namespace qor::linux_impl {

class L2tpTransport : public PppdTransport {
public:
    using PppdTransport::PppdTransport;

    TransportEntry entry(text_view server) const override;
    std::vector<std::string> entry_files() const override;
    std::vector<std::string> dial_files() const override;
    int prepare() override;
    std::vector<std::string> command() const override;
    DialCheck check(pid_t leader) override;
    int code_for_exit(const ExitState& exit) const override;

private:
    // Writes `c ENTRY` once xl2tpd listens; true when it went in whole.
    bool send_call() const;
    // The code of a dial whose pppd (under xl2tpd) has failed; 0 while it may still come up.
    int pppd_end(pid_t xl2tpd) const;

    bool call_sent_ = false;
    std::chrono::steady_clock::time_point call_deadline_;
};

// xl2tpd configuration with one LAC named `lac` that dials `server` using `peer_file`; nothing
// when the server is not a plain address or host name.
std::optional<std::string> xl2tpd_lac_config(std::string_view lac, text_view server,
                                             std::string_view peer_file);

}  // namespace qor::linux_impl
