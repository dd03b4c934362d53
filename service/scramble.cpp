#include <algorithm>
#include <array>

#include "service/transforms.h"

namespace qor {

namespace {

// Block lengths come from the deployment, which rejects non-positive ones; a stray negative
// value is treated as 0 (no swap) rather than as a huge unsigned length.
std::size_t block(int k) {
    return k > 0 ? static_cast<std::size_t>(k) : 0;
}

text stage(text_view s, int k) {
    // Addresses are a few dozen characters and a listed area unscrambles one per line: swap
    // them on the stack rather than in a text of their own.
    constexpr std::size_t kShort = 256;
    const std::size_t n = block(k);
    if (s.size() > kShort || s.size() <= n) {
        return b64decode(s.size() <= n ? s : text_view(swapK(s, n)));
    }
    std::array<char16_t, kShort> swapped;
    const std::size_t second_end = std::min(s.size(), 2 * n);
    auto* out = std::copy(s.begin() + static_cast<std::ptrdiff_t>(n),
                          s.begin() + static_cast<std::ptrdiff_t>(second_end), swapped.begin());
    out = std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), out);
    std::copy(s.begin() + static_cast<std::ptrdiff_t>(second_end), s.end(), out);
    return b64decode(text_view(swapped.data(), s.size()));
}
text unstage(text_view s, int k) {
    return unswapK(b64encode(s), block(k));
}

}  // namespace

text unscramble3(text_view s, const ScrambleParams& p) {
    return stage(stage(stage(s, p.b1), p.b2), p.b3);
}

text scramble3(text_view plain, const ScrambleParams& p) {
    return unstage(unstage(unstage(plain, p.b3), p.b2), p.b1);
}

text unscramble5(text_view s, const ScrambleParams& p) {
    text x(s);
    for (int i = 0; i < p.r; ++i) {
        x = b64decode(x);
    }
    x = stage(stage(x, p.c1), p.c2);
    const std::size_t h = block(p.h);
    x.erase(0, std::min(h, x.size()));
    return stage(stage(x, p.c3), p.c4);
}

text scramble5(text_view plain, const ScrambleParams& p, text_view prefix) {
    text filler(prefix.substr(0, std::min(prefix.size(), block(p.h))));
    filler.resize(block(p.h), u'A');
    text x = filler + unstage(unstage(plain, p.c4), p.c3);
    x = unstage(unstage(x, p.c2), p.c1);
    for (int i = 0; i < p.r; ++i) {
        x = b64encode(x);
    }
    return x;
}

}  // namespace qor
