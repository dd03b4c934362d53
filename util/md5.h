#pragma once
// MD5 (RFC 1321) of a byte string. Written out here so that the core needs no crypto library.

#include <array>
#include <cstdint>
#include <string_view>

namespace qor {

std::array<std::uint8_t, 16> md5(std::string_view bytes);

}  // namespace qor
