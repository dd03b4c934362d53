#pragma once
// Dotted-decimal address texts as the route list and the adapter lists hold them.

#include <optional>

#include "platform/routing_table.h"
#include "util/text.h"

namespace qor {

// Four decimal parts of 0..255 separated by "."; anything else is not an address, so that a
// malformed route never turns into a route to 0.0.0.0.
std::optional<ipv4_address> dotted_to_address(text_view dotted);

// Plain dotted decimal: no spaces, no leading zeros.
text address_to_dotted(ipv4_address address);

}  // namespace qor
