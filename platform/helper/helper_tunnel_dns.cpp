/*
 * Passes tunnel DNS requests to the helper; the plan is the interface name itself, and restore
 * sends no arguments because the helper keeps what to put back.
 */
#include "platform/helper/helper_tunnel_dns.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

namespace {
bool answered_yes(const Reply& reply) {
    int answer = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &answer) >= 0 && answer != 0;
}
}  // namespace

std::optional<std::string> HelperTunnelDns::plan(const std::string& interface_name) {
    return interface_name;
}

bool HelperTunnelDns::apply(const std::string& plan, const std::vector<std::string>& servers) {
    return answered_yes(bus_.call_with(kTunnelDnsInterface, "Apply", [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "s", plan.c_str());
        // r carries the first failure: once an append fails, later servers are skipped and the
        // array is not closed, and that code is what the builder returns.
        if (r >= 0) {
            r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "s");
        }
        for (const auto& server : servers) {
            if (r >= 0) {
                r = sd_bus_message_append(m, "s", server.c_str());
            }
        }
        return r < 0 ? r : sd_bus_message_close_container(m);
    }));
}

bool HelperTunnelDns::restore(const std::string&) {
    return answered_yes(bus_.call(kTunnelDnsInterface, "Restore", ""));
}

}  // namespace qor::helper_bus
