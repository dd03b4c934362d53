/*
 * Maps a pppd exit status to a dial-up error code by a linear search of a fixed table of twenty
 * rows, statuses 0 to 19, each with its code and a short meaning. ras_error_for_pppd_exit serves
 * the dial path, and pppd_exit_table hands out the same rows with their count.
 */
#include "platform/linux/pppd/pppd_exit_status.h"

#include <iterator>

#include "platform/dialup.h"

namespace qor::linux_impl {

namespace {
using namespace ras_error;
// Statuses that only a link which already came up can give (idle, connect time, echo) still
// map to codes the monitoring shows, in case pppd reports them before the up notification.
constexpr PppdExit kTable[] = {
    {0, RemoteDisconnectedEarly, "the peer ended the link"},
    {1, DeviceNotReady, "fatal error (system call failed, out of memory)"},
    {2, DeviceNotReady, "error in the options (the entry's files were refused)"},
    {3, DeviceNotReady, "pppd is not setuid-root and the user is not root"},
    {4, DeviceNotReady, "the kernel does not support PPP"},
    {5, PortDisconnected, "ended by SIGINT, SIGTERM or SIGHUP"},
    {6, PortAlreadyOpen, "the serial port could not be locked"},
    {7, DeviceNotReady, "the serial port could not be opened"},
    {8, VpnFailed, "the connect script failed"},
    {9, VpnFailed, "the pty command could not be run"},
    {10, PppLcpTerminated, "PPP negotiation failed"},
    {11, AuthServerTimeout, "the peer failed to authenticate itself"},
    {12, PortDisconnected, "the link was idle"},
    {13, PortDisconnected, "the connect time limit was reached"},
    {14, PortDisconnected, "callback negotiated"},
    {15, PppTimeout, "the peer does not answer echo requests"},
    {16, PortDisconnected, "the modem hung up"},
    {17, PortDisconnected, "serial loopback detected"},
    {18, VpnFailed, "the init script failed"},
    {19, AuthenticationFailure, "we failed to authenticate ourselves to the peer"},
};
}  // namespace

// Example: status 19 matches the last row and gives AuthenticationFailure, while status 5 gives
// PortDisconnected.
int ras_error_for_pppd_exit(int status) {
    for (const PppdExit& e : kTable) {
        if (e.status == status) {
            return e.ras_error;
        }
    }
    // Any status outside 0 to 19, such as 20 or a negative value, falls back to VpnFailed.
    return VpnFailed;
}

const PppdExit* pppd_exit_table(std::size_t& count) {
    // The count comes from the array's own length, so it stays right when rows are added; the
    // array has static storage, so the pointer outlives the call.
    count = std::size(kTable);
    return kTable;
}

}  // namespace qor::linux_impl
