#pragma once
// A stand-in for the ANSI code page: bodies are UTF-8, so tests can write replies as plain text.

#include "platform/text_codec.h"

namespace qor::sim {

class Utf8Codec : public AnsiCodec {
public:
    text decode(std::string_view bytes) const override { return from_utf8(bytes); }
    std::string encode(text_view s) const override { return to_utf8(s); }
};

}  // namespace qor::sim
