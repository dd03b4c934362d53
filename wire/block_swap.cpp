#include "wire/transforms.h"

namespace qor {

text swapK(text_view s, std::size_t k) {
    if (s.size() <= k) {
        return text(s);
    }
    const std::size_t second_end = std::min(s.size(), 2 * k);
    text out;
    out.reserve(s.size());
    out.append(s.substr(k, second_end - k));
    out.append(s.substr(0, k));
    out.append(s.substr(second_end));
    return out;
}

text unswapK(text_view s, std::size_t k) {
    // With two whole blocks the swap is its own inverse; with a short second block of m
    // characters it was a rotation by k, undone by rotating by m.
    if (s.size() <= k || s.size() >= 2 * k) {
        return swapK(s, k);
    }
    const std::size_t m = s.size() - k;
    text out;
    out.reserve(s.size());
    out.append(s.substr(m));
    out.append(s.substr(0, m));
    return out;
}

}  // namespace qor
