#include "platform/helper/helper_ipv6_guard.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

namespace {
const char kHeldByHelper[] = "held by qor-helperd";

bool answered_yes(const Reply& reply) {
    int answer = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &answer) >= 0 && answer != 0;
}
}  // namespace

std::optional<std::string> HelperIpv6Guard::plan() {
    // Whether the host has a way is the helper's to find out when the guard goes up.
    return kHeldByHelper;
}

bool HelperIpv6Guard::block(const std::string&) {
    return answered_yes(bus_.call(kIpv6GuardInterface, "Block", ""));
}

bool HelperIpv6Guard::lift(const std::string&) {
    return answered_yes(bus_.call(kIpv6GuardInterface, "Lift", ""));
}

}  // namespace qor::helper_bus
