/*
 * Converts between IPv4 addresses and dotted-decimal text. Parsing splits on every dot while
 * keeping empty parts, so "1..2.3" and "1.2.3.4." fail the count of four, then checks each part
 * strictly before building the address from its bytes. Formatting joins the four bytes with dots.
 */
#include "hostnet/address_text.h"

namespace qor {

std::optional<ipv4_address> dotted_to_address(text_view dotted) {
    auto parts = split_keep_empty(dotted, u".");
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        const text& part = parts[i];
        // A leading zero would read as octal elsewhere (010 is 8 to the system resolver):
        // such a text names no single address.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0')) {
            return std::nullopt;
        }
        unsigned value = 0;
        for (char16_t c : part) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = value * 10 + static_cast<unsigned>(c - u'0');
        }
        // Three digits at most keep the value at or below 999, so it cannot overflow; values from
        // 256 to 999 end here.
        if (value > 255) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    return address_from_bytes(bytes);
}

text address_to_dotted(ipv4_address address) {
    auto bytes = address_bytes(address);
    text out;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            out += u'.';
        }
        out += to_text(bytes[i]);
    }
    return out;
}

}  // namespace qor
