#include "platform/linux/pppd/l2tp_transport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/pppd/pppd_entry_files.h"
#include "platform/linux/pppd/pppd_exit_status.h"
#include "platform/linux/pppd/pppd_log.h"
#include "platform/linux/pppd/pppd_option_quoting.h"

namespace qor::linux_impl {

namespace {
std::string lac_config_name(const std::string& entry) {
    return entry + ".l2tp.conf";
}
std::string control_name(const std::string& entry) {
    return entry + ".l2tp-control";
}
std::string xl2tpd_pid_name(const std::string& entry) {
    return entry + ".xl2tpd.pid";
}
}  // namespace

std::optional<std::string> xl2tpd_lac_config(std::string_view lac, text_view server,
                                             std::string_view peer_file) {
    if (!is_safe_host(server)) {
        return std::nullopt;
    }
    std::string c;
    c += "[lac " + std::string(lac) + "]\n";
    c += "lns = " + to_utf8(server) + "\n";
    c += "pppoptfile = " + std::string(peer_file) + "\n";
    c += "autodial = no\n";
    c += "redial = no\n";
    c += "length bit = yes\n";
    c += "require authentication = no\n";
    return c;
}

std::optional<std::string> xl2tpd_dial_config(std::string_view lac, text_view server,
                                              std::string_view peer_file, int local_port) {
    const auto lac_section = xl2tpd_lac_config(lac, server, peer_file);
    if (!lac_section || local_port <= 0 || local_port > 65535) {
        return std::nullopt;
    }
    return "[global]\nport = " + std::to_string(local_port) + "\n\n" + *lac_section;
}

int free_udp_port(int first, int count) {
    for (int port = first; port < first + count && port <= 65535; ++port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return 0;
        }
        // Without SO_REUSEADDR a bind fails wherever another socket holds the port, also one
        // that set it (as xl2tpd does).
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
        ::close(fd);
        if (free) {
            return port;
        }
    }
    return 0;
}

TransportEntry L2tpTransport::entry(text_view server) const {
    const std::string& name = context_.entry;
    const auto config = xl2tpd_lac_config(name, server, path_of(peer_file_name(name)));
    if (!config) {
        return unusable_server();
    }
    // xl2tpd reaches the server itself: the peer file needs nothing of this protocol.
    TransportEntry part;
    part.files.push_back({lac_config_name(name), *config});
    return part;
}

std::vector<std::string> L2tpTransport::entry_files() const {
    return {lac_config_name(context_.entry)};
}

std::vector<std::string> L2tpTransport::dial_files() const {
    return {control_name(context_.entry), xl2tpd_pid_name(context_.entry)};
}

int L2tpTransport::prepare(const DialTarget& target) {
    call_sent_ = false;
    call_deadline_ = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(context_.settings.control_pipe_timeout_ms);
    const std::string& name = context_.entry;
    // The address the layer routes around the tunnel, so that xl2tpd cannot look up another.
    const text lns = target.address.empty() ? target.server : from_utf8(target.address);
    const auto config = xl2tpd_dial_config(name, lns, path_of(peer_file_name(name)),
                                           free_udp_port(kL2tpFirstLocalPort, kL2tpLocalPorts));
    if (!config) {
        return EADDRNOTAVAIL;
    }
    if (int e = context_.folder.write_file(lac_config_name(name), *config); e != 0) {
        return e;
    }
    return context_.folder.make_fifo(control_name(name));
}

std::vector<pid_t> L2tpTransport::first_to_end(pid_t xl2tpd) const {
    // Everything below xl2tpd is its pppd (and what that pppd runs).
    return descendants_of(xl2tpd);
}

std::vector<std::string> L2tpTransport::command() const {
    const std::string& name = context_.entry;
    return {context_.settings.xl2tpd_program,
            "-D",
            "-c",
            path_of(lac_config_name(name)),
            "-C",
            path_of(control_name(name)),
            "-p",
            path_of(xl2tpd_pid_name(name))};
}

bool L2tpTransport::send_call() const {
    // xl2tpd opens its control pipe once it runs; until then an open for writing fails at once
    // instead of blocking.
    const int fd = ::open(path_of(control_name(context_.entry)).c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string command = "c " + context_.entry + "\n";
    const bool written =
        ::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size());
    ::close(fd);
    return written;
}

DialCheck L2tpTransport::check(pid_t xl2tpd) {
    if (!call_sent_) {
        call_sent_ = send_call();
        if (!call_sent_) {
            if (std::chrono::steady_clock::now() > call_deadline_) {
                return {ras_error::VpnFailed, "xl2tpd did not accept the call on its control pipe.",
                        true};
            }
            return {};
        }
    }
    return {pppd_end(xl2tpd), {}, false};
}

int L2tpTransport::pppd_end(pid_t xl2tpd) const {
    const std::string log = pppd_log();
    if (log.empty()) {
        return 0;  // its pppd has not started yet
    }
    // A refusal ends the dial as soon as pppd reports it; xl2tpd would not pass it on.
    if (pppd_log_shows_auth_failure(log)) {
        return ras_error::AuthenticationFailure;
    }
    // pppd logged, so it ran; with nothing left below xl2tpd it has ended without the link.
    return descendants_of(xl2tpd).empty() ? ras_error::VpnFailed : 0;
}

int L2tpTransport::code_for_exit(const ExitState& exit) const {
    // xl2tpd ending is a failure of the tunnel, whatever its status.
    return exit.signalled ? kRasErrorForKilledPppd : ras_error::VpnFailed;
}

}  // namespace qor::linux_impl
