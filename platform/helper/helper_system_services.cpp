/*
 * Asks the helper about named system services and for the L2TP switch, one bus call per question.
 * Every yes/no method answers true only when the call succeeded and the helper replied true, so an
 * unreachable helper reads as no.
 */
#include "platform/helper/helper_system_services.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

// Shared by exists, start and stop, which differ only in the method they name.
bool HelperSystemServices::yes(const char* method, const text& name) {
    const Reply reply = bus_.call(kServicesInterface, method, "s", to_utf8(name).c_str());
    int answer = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &answer) >= 0 && answer != 0;
}

bool HelperSystemServices::available() {
    const Reply reply = bus_.call(kServicesInterface, "Available", "");
    int answer = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &answer) >= 0 && answer != 0;
}

bool HelperSystemServices::exists(const text& name) {
    return yes("Exists", name);
}

bool HelperSystemServices::start(const text& name) {
    return yes("Start", name);
}

bool HelperSystemServices::stop(const text& name) {
    return yes("Stop", name);
}

bool HelperSystemServices::offer_l2tp() {
    const Reply reply = bus_.call(kServicesInterface, "OfferL2tp", "");
    int answer = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &answer) >= 0 && answer != 0;
}

ServiceState HelperSystemServices::status(const text& name) {
    const Reply reply = bus_.call(kServicesInterface, "Status", "s", to_utf8(name).c_str());
    std::int32_t state = 0;
    // A failed call or an unreadable reply gives Unknown; otherwise the helper's integer is cast
    // to ServiceState as it stands.
    if (!reply.ok() || sd_bus_message_read(reply.message(), "i", &state) < 0) {
        return ServiceState::Unknown;
    }
    return static_cast<ServiceState>(state);
}

}  // namespace qor::helper_bus
