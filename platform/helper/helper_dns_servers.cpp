/*
 * Forwards DNS questions and changes to the helper, one bus call per method, and reads each reply
 * with sd-bus; a failed call or an unreadable reply becomes None, nothing or false rather than an
 * error.
 */
#include "platform/helper/helper_dns_servers.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

DnsBackend HelperDnsServers::backend() const {
    // Only a successful answer is cached in backend_; after a failure None is returned uncached,
    // so the next call asks the helper again.
    if (!backend_) {
        const Reply reply = bus_.call(kDnsInterface, "Backend", "");
        std::int32_t value = 0;
        if (reply.ok() && sd_bus_message_read(reply.message(), "i", &value) >= 0) {
            backend_ = static_cast<DnsBackend>(value);
        } else {
            return DnsBackend::None;
        }
    }
    return *backend_;
}

std::optional<text> HelperDnsServers::servers(const char* method, const text& adapter) {
    const Reply reply = bus_.call(kDnsInterface, method, "s", to_utf8(adapter).c_str());
    int readable = 0;
    const char* list = "";
    // The helper answers first whether it could read the list, then the list; an unreadable list
    // gives nothing, which a caller can tell apart from an empty list.
    if (!reply.ok() || sd_bus_message_read(reply.message(), "bs", &readable, &list) < 0 ||
        !readable) {
        return std::nullopt;
    }
    return from_utf8(list);
}

std::optional<text> HelperDnsServers::static_servers(const text& adapter) {
    return servers("StaticServers", adapter);
}

std::optional<text> HelperDnsServers::dhcp_servers(const text& adapter) {
    return servers("DhcpServers", adapter);
}

bool HelperDnsServers::set_static_servers(const text& adapter, const text& list) {
    const Reply reply = bus_.call(kDnsInterface, "SetStaticServers", "ss", to_utf8(adapter).c_str(),
                                  to_utf8(list).c_str());
    int set = 0;
    return reply.ok() && sd_bus_message_read(reply.message(), "b", &set) >= 0 && set != 0;
}

}  // namespace qor::helper_bus
