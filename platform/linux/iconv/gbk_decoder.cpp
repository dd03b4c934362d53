#include "platform/linux/iconv/gbk_decoder.h"

namespace qor::linux_impl {

namespace {
#include "gbk_table.inc"
}  // namespace

text decode_gbk(std::string_view bytes) {
    // Never more characters than bytes: size once, write through a pointer, cut to length.
    text out(bytes.size(), u'\0');
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        const unsigned b = *p;
        if (b < 0x80) {
            *o++ = static_cast<char16_t>(b);
            ++p;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && end - p >= 2 && p[1] >= 0x40 && p[1] <= 0xFE) {
            if (const char16_t c = kGbkPairs[(b - 0x81) * 191 + (p[1] - 0x40)]) {
                *o++ = c;
                p += 2;
                continue;
            }
        }
        const char16_t single = kGbkSingle[b];
        *o++ = single != 0 ? single : u'\uFFFD';
        ++p;
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    // Chinese text takes two bytes per character; the line list is kept for the whole session,
    // so hand back the unused half rather than carry it.
    if (out.capacity() - out.size() > out.size() / 8) {
        out.shrink_to_fit();
    }
    return out;
}

}  // namespace qor::linux_impl
