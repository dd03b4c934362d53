#include <array>

#include "wire/transforms.h"

namespace qor {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The back end never sends characters outside the alphabet; should one arrive anyway it counts
// as value 0 (keeping its place in the group), so a damaged field decodes to wrong bytes but the
// decoder never reads out of range.
constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> values{};
    for (std::uint8_t i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return values;
}
constexpr std::array<std::uint8_t, 256> kValues = make_values();

unsigned value_of(char16_t c) {
    return c < 256 ? kValues[c] : 0;
}

}  // namespace

std::size_t b64decode_to(text_view s, char16_t* out) {
    std::size_t n = s.size();
    if (n > 0 && s[n - 1] == u'=') {
        --n;
    }
    if (n > 0 && s[n - 1] == u'=') {
        --n;
    }
    // Written through a pointer: the capacity checks of push_back dominated listing a large area.
    char16_t* o = out;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const unsigned a = value_of(s[i]), b = value_of(s[i + 1]), c = value_of(s[i + 2]),
                       d = value_of(s[i + 3]);
        *o++ = static_cast<char16_t>(a * 4 + b / 16);
        *o++ = static_cast<char16_t>((b % 16) * 16 + c / 4);
        *o++ = static_cast<char16_t>((c % 4) * 64 + d);
    }
    const std::size_t rest = n - i;  // 1 is a stray character and carries no whole byte
    if (rest >= 2) {
        const unsigned a = value_of(s[i]), b = value_of(s[i + 1]);
        *o++ = static_cast<char16_t>(a * 4 + b / 16);
        if (rest == 3) {
            const unsigned c = value_of(s[i + 2]);
            *o++ = static_cast<char16_t>((b % 16) * 16 + c / 4);
        }
    }
    return static_cast<std::size_t>(o - out);
}

text b64decode(text_view s) {
    text out(s.size() / 4 * 3 + 2, u'\0');  // room for the longest result
    out.resize(b64decode_to(s, out.data()));
    return out;
}

text b64encode(text_view bytes) {
    text out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto byte_at = [&](std::size_t k) -> unsigned { return bytes[k] & 0xFFu; };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = byte_at(i) << 16 | byte_at(i + 1) << 8 | byte_at(i + 2);
        out.push_back(static_cast<char16_t>(kAlphabet[v >> 18]));
        out.push_back(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        out.push_back(static_cast<char16_t>(kAlphabet[(v >> 6) & 63]));
        out.push_back(static_cast<char16_t>(kAlphabet[v & 63]));
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const unsigned v = byte_at(i) << 16 | (rest == 2 ? byte_at(i + 1) << 8 : 0u);
        out.push_back(static_cast<char16_t>(kAlphabet[v >> 18]));
        out.push_back(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        out.push_back(rest == 2 ? static_cast<char16_t>(kAlphabet[(v >> 6) & 63]) : u'=');
        out.push_back(u'=');
    }
    return out;
}

}  // namespace qor
