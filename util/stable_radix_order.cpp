#include "util/stable_radix_order.h"

#include <array>
#include <memory>
#include <utility>

namespace qor {

namespace {
// Three digits of 11, 11 and 10 bits: one pass fewer than bytes, and a digit's counts (8 KB)
// still sit in the nearest cache.
constexpr unsigned kDigitBits = 11;
constexpr unsigned kDigits = 3;
constexpr std::uint32_t kDigitMask = (1u << kDigitBits) - 1;

std::uint32_t digit(std::uint32_t key, unsigned d) {
    return (key >> (kDigitBits * d)) & kDigitMask;
}
}  // namespace

std::vector<std::uint32_t> stable_radix_order(const std::vector<std::uint32_t>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> order;
    if (n == 0) {
        return order;
    }
    // The counts of every digit, all taken in a single read of the keys.
    std::array<std::array<std::uint32_t, kDigitMask + 1>, kDigits> counts{};
    for (const std::uint32_t key : keys) {
        for (unsigned d = 0; d < kDigits; ++d) {
            ++counts[d][digit(key, d)];
        }
    }
    // Key above, place below: each pass moves one number, and the place rides along. Every
    // element is written before it is read, so the buffers are left uninitialised.
    std::unique_ptr<std::uint64_t[]> from(new std::uint64_t[n]);
    std::unique_ptr<std::uint64_t[]> to(new std::uint64_t[n]);
    for (std::size_t i = 0; i < n; ++i) {
        from[i] = (std::uint64_t{keys[i]} << 32) | static_cast<std::uint32_t>(i);
    }
    // Least significant digit first; each pass is stable, so earlier digits and the places
    // order the ties of later ones. A digit that every key shares would leave the order as is.
    for (unsigned d = 0; d < kDigits; ++d) {
        auto& count = counts[d];
        if (count[digit(keys[0], d)] == n) {
            continue;
        }
        std::uint32_t start = 0;
        for (auto& c : count) {
            start += std::exchange(c, start);
        }
        const unsigned shift = 32 + kDigitBits * d;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t item = from[i];
            to[count[(item >> shift) & kDigitMask]++] = item;
        }
        from.swap(to);
    }
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        order.push_back(static_cast<std::uint32_t>(from[i]));
    }
    return order;
}

}  // namespace qor
