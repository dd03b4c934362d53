#pragma once
// The door every call passes: who is calling (by the bus daemon's word) and whether polkit lets
// that caller perform the call's action. A refusal becomes the bus's access-denied error, whose
// message the client shows with dial-up code 5.

#include <systemd/sd-bus.h>

#include <optional>

#include "helper/bus_caller.h"

namespace qor::helper {

struct HelperAction {
    const char* id;    // the polkit action
    const char* what;  // what it allows, for the refusal's text
};

extern const HelperAction kConnectAction;
extern const HelperAction kRoutesDnsAction;
extern const HelperAction kL2tpAction;

// The caller when polkit allows it `action`; otherwise `error` is set and nothing returned (the
// method handler returns the negative value this leaves in `result`).
std::optional<BusCaller> admit(sd_bus_message* call, const HelperAction& action,
                               sd_bus_error* error, int& result);

// Reads the call's arguments of `types` into `out...`, then admits the caller as above; a message
// that does not hold those arguments leaves its negative errno in `result` and no caller.
template <class... Out>
std::optional<BusCaller> read_and_admit(sd_bus_message* call, const HelperAction& action,
                                        sd_bus_error* error, int& result, const char* types,
                                        Out*... out) {
    result = sd_bus_message_read(call, types, out...);
    if (result < 0) {
        return std::nullopt;
    }
    return admit(call, action, error, result);
}

}  // namespace qor::helper
