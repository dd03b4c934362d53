/*
 * Admits a bus call in two steps: the caller's identity from the bus daemon, then polkit's verdict
 * on the caller's bus name for the action's id. On success the caller is returned. Any refusal
 * fills error with the access-denied name and a text built from the action's what, and leaves
 * sd_bus_error_set's negative return in result.
 */
#include "helper/caller_gate.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "helper/polkit_authority.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper {

const HelperAction kConnectAction{helper_bus::kActionConnect, "connect or hang up VPN lines"};
const HelperAction kRoutesDnsAction{helper_bus::kActionRoutesDns,
                                    "change the routes or DNS servers"};
const HelperAction kL2tpAction{helper_bus::kActionL2tp, "prepare the system for L2TP"};

std::optional<BusCaller> admit(sd_bus_message* call, const HelperAction& action,
                               sd_bus_error* error, int& result) {
    const auto caller = identify_caller(call);
    std::string text;
    if (!caller) {
        text = "Access denied: the caller cannot be identified on the bus.";
    } else {
        const AuthorizationVerdict verdict =
            check_authorization(sd_bus_message_get_bus(call), caller->name, action.id);
        if (verdict.allowed) {
            return caller;
        }
        text = "Access denied: this user may not " + std::string(action.what) + " (" +
               verdict.reason + ").";
        // Only polkit refusals are logged, with the uid and reason; an unidentified caller leaves
        // no log line.
        std::fprintf(stderr, "refused %s to %s uid %u: %s\n", action.id, caller->name.c_str(),
                     static_cast<unsigned>(caller->uid), verdict.reason.c_str());
    }
    // sd_bus_error_set returns a negative errno, which the handler returns so sd-bus answers with
    // this error.
    result = sd_bus_error_set(error, helper_bus::kAccessDeniedError, text.c_str());
    return std::nullopt;
}

}  // namespace qor::helper
