/*
 * Turns a dial-up connection state or error code into a sentence for the user, using a fixed table
 * and a numbered fallback for codes the table lacks.
 */
#include "platform/ras_error_text.h"

#include <map>

#include "platform/dialup.h"

namespace qor {

text ras_error_text(int code) {
    // Built once, on the first call. States and error codes share one key space, so every key must
    // be distinct: from equal keys in this list, std::map keeps only the first.
    static const std::map<int, const char*> texts = {
        {RASCS_OpenPort, "Opening the port."},
        {RASCS_ConnectDevice, "Connecting to the VPN server."},
        {RASCS_Authenticate, "Verifying user name and password."},
        {RASCS_Projected, "Registering the computer on the network."},
        {RASCS_Connected, "Connected."},
        {RASCS_Disconnected, "Disconnected."},
        {RAS_UnknownState, "The connection state is unknown."},
        {ras_error::AccessDenied, "Access is denied: dialling needs administrator (root) rights."},
        {ras_error::InvalidHandle, "The connection handle is invalid."},
        {ras_error::InvalidParameter,
         "A value of the entry or the credentials contains characters that cannot be used."},
        {ras_error::InvalidName, "The entry name is not valid."},
        {ras_error::AlreadyExists, "An entry of that name already exists."},
        {ras_error::PortAlreadyOpen, "The port is already open."},
        {ras_error::PortDisconnected,
         "A connection to the remote computer could not be established, so the port used for "
         "this connection was closed."},
        {ras_error::CannotOpenPhonebook, "The system could not open the phone book file."},
        {ras_error::CannotFindPhonebookEntry, "The system could not find the phone book entry."},
        {ras_error::RemoteDisconnectedEarly,
         "The connection was terminated by the remote computer before it could be completed."},
        {ras_error::DeviceNotReady,
         "The connecting device is either already in use or not configured properly."},
        {ras_error::NoAnswer, "The remote computer did not respond."},
        {ras_error::AuthenticationFailure,
         "Access was denied because the username and/or password was invalid."},
        {ras_error::PppTimeout,
         "The connection was terminated because the remote computer did not respond in time."},
        {ras_error::PppNoProtocols, "No PPP control protocols could be negotiated."},
        {ras_error::PppLcpTerminated, "The PPP link control protocol was terminated."},
        {ras_error::DialAlreadyInProgress, "This connection is already being dialed."},
        {ras_error::VpnFailed, "Unable to establish the VPN connection."},
        {ras_error::AuthServerTimeout,
         "The remote computer could not be authenticated (it did not prove its identity)."},
    };
    // Looks up the exact code; there is no grouping by range.
    const auto it = texts.find(code);
    if (it != texts.end()) {
        // The table holds UTF-8 literals, converted to the client's text type here.
        return from_utf8(it->second);
    }
    // Any code the table lacks still gets a message, "Dial-up error " followed by the code as
    // to_text writes it, so callers never receive an empty text.
    return u"Dial-up error " + to_text(code) + u".";
}

}  // namespace qor
