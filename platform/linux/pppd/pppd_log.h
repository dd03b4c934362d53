#pragma once
// What pppd's own log (its `logfile`) tells about how a dial ended. The exit status alone is not
// enough: when the server hangs up right after refusing the credentials, pppd exits with the
// hang-up status, and the pppd that xl2tpd starts reports no status to the client at all.

#include <string_view>

namespace qor::linux_impl {

// True when the log holds pppd's report that the peer refused our credentials (PAP, CHAP,
// MS-CHAP or MS-CHAP v2).
bool pppd_log_shows_auth_failure(std::string_view log);

// The error code for a pppd that ended with `status` before its link came up: a refusal of our
// credentials is an authentication failure whatever the status.
int ras_error_for_pppd_end(int status, std::string_view log);

}  // namespace qor::linux_impl
