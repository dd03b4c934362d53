#include "helper/polkit_authority.h"

#include <systemd/sd-bus.h>

#include <cstdint>

namespace qor::helper {

namespace {
// No user interaction: polkit answers from the policy at once and never waits for a password
// typed into the caller's authentication agent. The helper answers its callers one at a time,
// so a question that waited for someone to type would hold every other caller (and the dial
// notifications) for as long; a user of a local active session needs no password anyway.
constexpr std::uint32_t kNoUserInteraction = 0;
// polkit answers from its policy in milliseconds; this only bounds a polkit that hangs.
constexpr std::uint64_t kAuthorizationTimeoutUs = 10ull * 1000 * 1000;
}  // namespace

AuthorizationVerdict check_authorization(sd_bus* bus, const std::string& caller_name,
                                         const char* action) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    AuthorizationVerdict verdict;
    int r = sd_bus_message_new_method_call(
        bus, &call, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
        "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization");
    if (r >= 0) {
        r = sd_bus_message_append(call, "(sa{sv})sa{ss}us", "system-bus-name", 1, "name", "s",
                                  caller_name.c_str(), action, 0, kNoUserInteraction, "");
    }
    if (r >= 0) {
        r = sd_bus_call(bus, call, kAuthorizationTimeoutUs, &error, &reply);
    }
    int authorized = 0;
    int challenge = 0;
    if (r >= 0) {
        r = sd_bus_message_enter_container(reply, SD_BUS_TYPE_STRUCT, "bba{ss}");
    }
    if (r >= 0) {
        r = sd_bus_message_read(reply, "bb", &authorized, &challenge);
    }
    if (r < 0) {
        verdict.reason = std::string("the authorisation service cannot be asked (") +
                         (error.message != nullptr ? error.message : "no answer") + ")";
    } else if (authorized != 0) {
        verdict.allowed = true;
    } else if (challenge != 0) {
        verdict.reason =
            "it needs an administrator's password, which the helper does not ask for; allow it "
            "for this user with a polkit rule, or use the client in a local desktop session";
    } else {
        verdict.reason = "the system's policy does not allow it";
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return verdict;
}

}  // namespace qor::helper
