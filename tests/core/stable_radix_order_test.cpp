// The linear-time order of places by 32-bit keys: it must give exactly what a stable comparison
// sort gives, ties and every byte of the key included.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "util/stable_radix_order.h"

namespace qor {
namespace {

std::vector<std::uint32_t> stable_sort_order(const std::vector<std::uint32_t>& keys) {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

TEST(StableRadixOrder, GivesTheStableSortsOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> keys;
    };
    const Case cases[] = {
        {"no keys", {}},
        {"one key", {7}},
        {"all equal: no digit differs", {5, 5, 5, 5}},
        {"already ordered", {1, 2, 3, 4}},
        {"reversed", {4, 3, 2, 1}},
        {"ties keep their places", {2, 1, 2, 1, 0, 2}},
        {"only the top bits differ", {0x7F000000u, 0x01000000u, 0xFF000000u, 0x01000000u}},
        {"each bit range alone",
         {0x00000100u, 0x00010000u, 0x01000000u, 0x00000001u, 0x00000800u, 0x00400000u, 0u}},
        {"the extremes", {0xFFFFFFFFu, 0u, 0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stable_radix_order(c.keys), stable_sort_order(c.keys));
    }
}

TEST(StableRadixOrder, ManyKeysWithFewValuesAndWideOnes) {
    // Delays as a speed test leaves them: small numbers, many ties, and a far-off value for the
    // lines not measured yet; then keys spread over the whole range.
    std::mt19937 rng(3);
    std::vector<std::uint32_t> delays(5000);
    for (auto& k : delays) {
        k = rng() % 8 == 0 ? 37000000u : rng() % 900;
    }
    EXPECT_EQ(stable_radix_order(delays), stable_sort_order(delays));
    std::vector<std::uint32_t> wide(5000);
    for (auto& k : wide) {
        k = static_cast<std::uint32_t>(rng()) & 0xFF00FF0Fu;
    }
    EXPECT_EQ(stable_radix_order(wide), stable_sort_order(wide));
}

}  // namespace
}  // namespace qor
