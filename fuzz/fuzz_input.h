#pragma once
// Turns fuzzer bytes into what the code under test reads.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/text.h"

namespace qor::fuzz {

// Pairs of bytes become UTF-16 code units, so every code, lone surrogates included, can reach the
// code under test.
inline text utf16_units(const std::uint8_t* data, std::size_t size) {
    text out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    return out;
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into exactly `count` pieces: targets that feed several replies to
// one exchange take one piece each; missing pieces are empty, the last keeps any further NUL.
inline std::vector<std::string_view> nul_separated(const std::uint8_t* data, std::size_t size,
                                                   std::size_t count) {
    std::vector<std::string_view> out;
    std::string_view rest = bytes(data, size);
    while (out.size() + 1 < count) {
        const auto cut = rest.find('\0');
        if (cut == std::string_view::npos) {
            break;
        }
        out.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    out.push_back(rest);
    out.resize(count);
    return out;
}

}  // namespace qor::fuzz
