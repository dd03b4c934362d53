#pragma once
// pppd's exit statuses (its manual's EXIT STATUS list) as the dial-up error codes the
// connection monitoring shows.

#include <string_view>

namespace qor::linux_impl {

struct PppdExit {
    int status;
    int ras_error;
    std::string_view meaning;
};

// The error code for a pppd that ended with `status` before its link came up.
int ras_error_for_pppd_exit(int status);
// The table itself (for the README and the tests).
const PppdExit* pppd_exit_table(std::size_t& count);
// The code for a pppd that was ended by a signal nobody in the client sent.
inline constexpr int kRasErrorForKilledPppd = 619;

}  // namespace qor::linux_impl
