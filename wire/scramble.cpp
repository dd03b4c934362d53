#include <algorithm>
#include <array>

#include "wire/transforms.h"

namespace qor {

namespace {

// Block lengths come from the deployment, which rejects non-positive ones; a stray negative
// value is treated as 0 (no swap) rather than as a huge unsigned length.
std::size_t block(int k) {
    return k > 0 ? static_cast<std::size_t>(k) : 0;
}

text stage(text_view s, int k) {
    return b64decode(swapK(s, block(k)));
}

// swapK(s, k) written to `out`, which has room for s.size() characters.
void swap_to(text_view s, std::size_t k, char16_t* out) {
    if (s.size() <= k) {
        std::copy(s.begin(), s.end(), out);
        return;
    }
    const auto at = [&s](std::size_t i) { return s.begin() + static_cast<std::ptrdiff_t>(i); };
    const std::size_t second_end = std::min(s.size(), 2 * k);
    out = std::copy(at(k), at(second_end), out);
    out = std::copy(s.begin(), at(k), out);
    std::copy(at(second_end), s.end(), out);
}

text unstage(text_view s, int k) {
    return unswapK(b64encode(s), block(k));
}

}  // namespace

text unscramble3(text_view s, const ScrambleParams& p) {
    // Addresses are a few dozen characters and a listed area unscrambles one per line: run the
    // three stages between two buffers on the stack and allocate only the result.
    constexpr std::size_t kShort = 256;
    if (s.size() > kShort) {
        return stage(stage(stage(s, p.b1), p.b2), p.b3);
    }
    std::array<char16_t, kShort> swapped;
    std::array<char16_t, kShort> decoded;
    std::size_t n = s.size();
    text_view current = s;
    for (const int k : {p.b1, p.b2, p.b3}) {
        swap_to(current, block(k), swapped.data());
        n = b64decode_to(text_view(swapped.data(), n), decoded.data());
        current = text_view(decoded.data(), n);
    }
    return text(current);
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
