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
    int prepare(const DialTarget& target) override;
    std::vector<std::string> command() const override;
    DialCheck check(pid_t leader) override;
    std::vector<pid_t> first_to_end(pid_t xl2tpd) const override;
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

// The whole configuration of one dial: the LAC, and the local UDP port this xl2tpd binds. The
// system's own xl2tpd holds port 1701 on every address; two daemons on one port both bind it and
// the later one takes every datagram, so each dial uses a port of its own.
std::optional<std::string> xl2tpd_dial_config(std::string_view lac, text_view server,
                                              std::string_view peer_file, int local_port);

// The first UDP port from `first` on (at most `count` of them) that nothing on this host holds
// now; 0 when none is free. The same host state gives the same port, so a dial is repeatable.
int free_udp_port(int first, int count);

// Where a dial's xl2tpd looks for its local port: just above the standard one.
inline constexpr int kL2tpFirstLocalPort = 1702;
inline constexpr int kL2tpLocalPorts = 98;

}  // namespace qor::linux_impl
