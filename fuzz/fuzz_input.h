#pragma once
// Turns fuzzer bytes into core text: pairs of bytes become UTF-16 code units, so every code,
// lone surrogates included, can reach the code under test.

#include <cstddef>
#include <cstdint>

#include "util/text.h"

namespace qor::fuzz {

inline text utf16_units(const std::uint8_t* data, std::size_t size) {
    text out(size / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    return out;
}

}  // namespace qor::fuzz
