#include "platform/linux/pppd/pptp_transport.h"

#include "platform/linux/pppd/pppd_entry_files.h"
#include "platform/linux/pppd/pppd_exit_status.h"
#include "platform/linux/pppd/pppd_log.h"
#include "platform/linux/pppd/pppd_option_quoting.h"

namespace qor::linux_impl {

std::optional<std::string> pptp_peer_options(std::string_view pptp_program, text_view server) {
    if (!is_safe_host(server)) {
        return std::nullopt;
    }
    // pppd hands this string to a shell: only the checked address and fixed words go in. The
    // layer keeps the server's route itself; pptp's own would replace it and outlive the call.
    std::string o = "pty \"" + std::string(pptp_program) + " " + to_utf8(server) +
                    " --nolaunchpppd --nohostroute\"\n";
    o += "nodetach\n";
    return o;
}

TransportEntry PptpTransport::entry(text_view server) const {
    if (!is_plain_path(context_.settings.pptp_program)) {
        TransportEntry refused;
        refused.error = ras_error::CannotOpenPhonebook;
        refused.detail =
            "The pptp program needs a plain path (letters, digits, '.', '_', '-', '/').";
        return refused;
    }
    const auto options = pptp_peer_options(context_.settings.pptp_program, server);
    if (!options) {
        return unusable_server();
    }
    TransportEntry part;
    part.peer_options = *options;
    return part;
}

std::vector<std::string> PptpTransport::command() const {
    return {context_.settings.pppd_program, "file", path_of(peer_file_name(context_.entry))};
}

DialCheck PptpTransport::check(pid_t /*leader*/) {
    // pppd decides alone: its exit or its up script says how the dial went.
    return {};
}

int PptpTransport::code_for_exit(const ExitState& exit) const {
    if (exit.signalled) {
        return kRasErrorForKilledPppd;
    }
    return ras_error_for_pppd_end(exit.code, pppd_log());
}

}  // namespace qor::linux_impl
