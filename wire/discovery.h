#pragma once
// The discovery reply: "ip-bypass|version-mode|accounthost|(download)|switch".

#include "util/text.h"

namespace qor {

struct DiscoveryReply {
    text client_ip;
    text bypass_ip;
    text latest_version;
    text update_mode;
    text account_host;  // field 3, host and port
    text download_url;
    text ipchange_switch;
};

DiscoveryReply parse_discovery_reply(text_view reply);

}  // namespace qor
