/*
 * Gives every transport its reader of this dial's pppd log, picks the transport class from an
 * entry's VPN strategy, and builds the shared refusal for a server address no transport may pass
 * on.
 */
#include "platform/linux/pppd/pppd_transport.h"

#include "platform/linux/pppd/l2tp_transport.h"
#include "platform/linux/pppd/pppd_entry_files.h"
#include "platform/linux/pppd/pptp_transport.h"

namespace qor::linux_impl {

std::string PppdTransport::pppd_log() const {
    std::string log;
    // A missing or unreadable log leaves `log` as it was, so the result is empty.
    context_.folder.read_file(log_file_name(context_.entry), log);
    return log;
}

std::unique_ptr<PppdTransport> make_pppd_transport(const RasEntry& entry,
                                                   TransportContext context) {
    // Only vpnL2tpOnly selects L2TP; every other strategy value dials through PPTP.
    switch (entry.VpnStrategy) {
        case VpnStrategy::vpnL2tpOnly:
            return std::make_unique<L2tpTransport>(std::move(context));
        default:
            return std::make_unique<PptpTransport>(std::move(context));
    }
}

TransportEntry unusable_server() {
    TransportEntry refused;
    refused.error = ras_error::InvalidParameter;
    refused.detail = "The server address is neither an IPv4 address nor a host name.";
    return refused;
}

}  // namespace qor::linux_impl
