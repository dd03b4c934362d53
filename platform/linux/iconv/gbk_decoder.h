#pragma once
// GBK to UTF-16 by table: the same characters, replacements and resynchronisation as the iconv
// codec (the table is iconv's own, taken at build time), at a fraction of the cost on the
// half-megabyte line list.

#include <string_view>

#include "util/text.h"

namespace qor::linux_impl {

// Each byte that starts no character becomes U+FFFD and decoding resumes at the next byte.
text decode_gbk(std::string_view bytes);

}  // namespace qor::linux_impl
