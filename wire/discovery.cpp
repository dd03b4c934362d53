/*
 * Splits a discovery reply at '|' into fields, then splits the first two fields again at '-', and
 * copies the pieces by position into a DiscoveryReply.
 */
#include "wire/discovery.h"

#include "wire/request_helper.h"

namespace qor {

DiscoveryReply parse_discovery_reply(text_view reply) {
    const auto fields = split_fields<5>(reply, u"|");
    DiscoveryReply d;
    const auto address = split_fields<5>(fields[0], u"-");
    d.client_ip = address[0];
    d.bypass_ip = address[1];
    const auto version = split_fields<5>(fields[1], u"-");
    d.latest_version = version[0];
    d.update_mode = version[1];
    d.account_host = fields[2];
    d.download_url = split_fields<5>(split_fields<5>(fields[3], u"(")[0], u")")[0];
    d.ipchange_switch = fields[4];
    return d;
}

}  // namespace qor
