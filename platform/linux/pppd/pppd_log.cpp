#include "platform/linux/pppd/pppd_log.h"

#include "platform/dialup.h"
#include "platform/linux/pppd/pppd_exit_status.h"

namespace qor::linux_impl {

namespace {
// pppd's messages when the peer refuses us. "MS-CHAP authentication failed: E=691 ..." holds
// the CHAP one. The peer failing *our* check reads "PAP peer authentication failed" or "Peer X
// failed CHAP authentication" and matches neither.
constexpr std::string_view kRefusals[] = {
    "CHAP authentication failed",
    "PAP authentication failed",
};
}  // namespace

bool pppd_log_shows_auth_failure(std::string_view log) {
    for (std::string_view refusal : kRefusals) {
        if (log.find(refusal) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

int ras_error_for_pppd_end(int status, std::string_view log) {
    if (pppd_log_shows_auth_failure(log)) {
        return ras_error::AuthenticationFailure;
    }
    return ras_error_for_pppd_exit(status);
}

}  // namespace qor::linux_impl
