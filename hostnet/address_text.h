#pragma once
// Dotted-decimal address texts as the route list and the adapter lists hold them.

#include <optional>

#include "platform/routing_table.h"
#include "util/text.h"

namespace qor {

// Four decimal numbers of 0..255 separated by ".", without leading zeros (other readers take
// 010 as octal 8); anything else is not an address, so that a malformed route never turns
// into a route to 0.0.0.0 or to an address other than the one shown.
std::optional<ipv4_address> dotted_to_address(text_view dotted);

// Plain dotted decimal: no spaces, no leading zeros.
text address_to_dotted(ipv4_address address);

}  // namespace qor
