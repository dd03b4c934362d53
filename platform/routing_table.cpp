/*
 * Helpers over memory-order IPv4 addresses: byte access, sorting the forward table, and converting
 * between masks and prefix lengths.
 */
#include "platform/routing_table.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace qor {

namespace {
std::uint32_t address_order(ipv4_address a) {
    auto b = address_bytes(a);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}
}  // namespace

std::array<std::uint8_t, 4> address_bytes(ipv4_address a) {
    std::array<std::uint8_t, 4> b{};
    // memcpy keeps the memory layout, so b[0] is the first dotted part.
    std::memcpy(b.data(), &a, 4);
    return b;
}

ipv4_address address_from_bytes(std::array<std::uint8_t, 4> b) {
    ipv4_address a = 0;
    std::memcpy(&a, b.data(), 4);
    return a;
}

void sort_forward_rows(std::vector<ForwardRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const ForwardRow& x, const ForwardRow& y) {
        return std::make_tuple(address_order(x.destination), ~address_order(x.mask), x.metric) <
               std::make_tuple(address_order(y.destination), ~address_order(y.mask), y.metric);
    });
}

std::optional<int> mask_prefix_length(ipv4_address mask) {
    std::uint32_t m = address_order(mask);
    int length = 0;
    // Counts the leading one bits.
    while (length < 32 && (m & (0x80000000u >> length)) != 0) {
        ++length;
    }
    if (length < 32 && (m << length) != 0) {
        return std::nullopt;
    }
    return length;
}

ipv4_address mask_from_prefix_length(int length) {
    // Lengths of 32 or more are handled separately because shifting a 32-bit value by 32 is
    // undefined. For 24, ~(0xFFFFFFFF >> 24) is 0xFFFFFF00, which is 255.255.255.0.
    std::uint32_t m = length <= 0 ? 0 : length >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> length);
    return address_from_bytes({static_cast<std::uint8_t>(m >> 24),
                               static_cast<std::uint8_t>(m >> 16),
                               static_cast<std::uint8_t>(m >> 8), static_cast<std::uint8_t>(m)});
}

}  // namespace qor
