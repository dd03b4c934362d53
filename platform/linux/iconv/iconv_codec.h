#pragma once
// The ANSI code page through iconv: GBK (code page 936) unless told otherwise.

#include <string>

#include "platform/text_codec.h"

namespace qor::linux_impl {

class IconvCodec : public AnsiCodec {
public:
    explicit IconvCodec(std::string charset = "GBK");
    text decode(std::string_view bytes) const override;
    std::string encode(text_view s) const override;

private:
    std::string charset_;
};

}  // namespace qor::linux_impl
