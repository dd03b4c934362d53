#include "service/transforms.h"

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
