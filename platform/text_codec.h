#pragma once
// The ANSI code page of the replies: GBK (code page 936) on Linux.

#include <string>
#include <string_view>

#include "util/text.h"

namespace qor {

class AnsiCodec {
public:
    virtual ~AnsiCodec() = default;
    // Never fails: undecodable bytes become U+FFFD.
    virtual text decode(std::string_view bytes) const = 0;
    // Characters the code page lacks become '?'.
    virtual std::string encode(text_view s) const = 0;
};

}  // namespace qor
