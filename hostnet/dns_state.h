#pragma once
// The process-wide DNS state: the local adapter's servers as found at first show, where they
// came from, and whether this run has changed any adapter's servers.

#include "util/text.h"

namespace qor {

struct DnsState {
    text saved_dns;
    text saved_dns_source;  // "2": the static servers, "3": the DHCP-given ones
    text dns_changed;       // "2" once a DNS write has passed its guard
};

}  // namespace qor
