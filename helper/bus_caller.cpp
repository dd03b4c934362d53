/*
 * Asks the bus daemon's GetConnectionUnixUser for the uid behind the call's sender and pairs it
 * with the sender name; any failed step yields nothing.
 */
#include "helper/bus_caller.h"

#include <systemd/sd-bus.h>

namespace qor::helper {

std::optional<BusCaller> identify_caller(sd_bus_message* call) {
    const char* sender = sd_bus_message_get_sender(call);
    if (sender == nullptr) {
        return std::nullopt;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(sd_bus_message_get_bus(call), "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "GetConnectionUnixUser", &error, &reply, "s", sender);
    // The error is freed at once; only r decides the outcome.
    sd_bus_error_free(&error);
    if (r < 0) {
        return std::nullopt;
    }
    std::uint32_t uid = 0;
    const int read = sd_bus_message_read(reply, "u", &uid);
    // The reply is released right after reading, on both paths.
    sd_bus_message_unref(reply);
    if (read < 0) {
        return std::nullopt;
    }
    return BusCaller{sender, static_cast<uid_t>(uid)};
}

}  // namespace qor::helper
