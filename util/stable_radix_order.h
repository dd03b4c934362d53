#pragma once
// Orders places by 32-bit keys in time linear in their number, for sorts that must stay cheap as
// lists grow to a hundred thousand entries (a comparison sort grows by n log n).

#include <cstdint>
#include <vector>

namespace qor {

// The places 0 .. keys.size() - 1 in ascending order of their keys; equal keys keep the order of
// their places. Signed keys go in with their sign bit flipped, so that they order as unsigned.
std::vector<std::uint32_t> stable_radix_order(const std::vector<std::uint32_t>& keys);

}  // namespace qor
