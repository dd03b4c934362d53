#include "platform/linux/iconv/iconv_codec.h"

#include <strings.h>

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <stdexcept>

#include "platform/linux/iconv/gbk_decoder.h"

namespace qor::linux_impl {
namespace {

// RAII for one conversion descriptor; iconv descriptors are not thread-safe, so each call
// opens its own (cheap next to an HTTP round trip).
struct Converter {
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
        }
    }
    ~Converter() { iconv_close(cd); }
    iconv_t cd;
};

// Converts `in`, replacing each byte sequence iconv rejects with `bad` in the output.
std::string convert(const char* to, const char* from, std::string_view in, std::string_view bad,
                    std::size_t bad_unit) {
    Converter c(to, from);
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::size_t written = 0;
    while (src_left > 0) {
        char* dst = out.data() + written;
        std::size_t dst_left = out.size() - written;
        std::size_t r = iconv(c.cd, &src, &src_left, &dst, &dst_left);
        written = out.size() - dst_left;
        if (r != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: skip one input unit and emit the replacement.
        std::size_t skip = std::min(bad_unit, src_left);
        src += skip;
        src_left -= skip;
        if (out.size() - written < bad.size()) {
            out.resize(out.size() * 2 + bad.size());
        }
        std::copy(bad.begin(), bad.end(), out.begin() + static_cast<std::ptrdiff_t>(written));
        written += bad.size();
    }
    out.resize(written);
    return out;
}

}  // namespace

IconvCodec::IconvCodec(std::string charset) : charset_(std::move(charset)) {}

text IconvCodec::decode(std::string_view bytes) const {
    if (strcasecmp(charset_.c_str(), "GBK") == 0) {
        return decode_gbk(bytes);
    }
    // iconv writes UTF-16LE straight into the result's own storage: a list reply is half a
    // megabyte, and a byte buffer plus a copy into the text doubled both the work and the peak.
    static_assert(std::endian::native == std::endian::little, "UTF-16LE is the native order");
    Converter c("UTF-16LE", charset_.c_str());
    text out(bytes.size() + 16, u'\0');
    char* src = const_cast<char*>(bytes.data());
    std::size_t src_left = bytes.size();
    std::size_t written = 0;  // in UTF-16 units
    while (src_left > 0) {
        char* dst = reinterpret_cast<char*>(out.data() + written);
        std::size_t dst_left = (out.size() - written) * sizeof(char16_t);
        std::size_t r = iconv(c.cd, &src, &src_left, &dst, &dst_left);
        written = out.size() - dst_left / sizeof(char16_t);
        if (r != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: skip one byte and emit the replacement character.
        ++src;
        --src_left;
        if (written == out.size()) {
            out.resize(out.size() * 2);
        }
        out[written++] = u'\uFFFD';
    }
    out.resize(written);
    return out;
}

std::string IconvCodec::encode(text_view s) const {
    std::string le(s.size() * 2, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        le[2 * i] = static_cast<char>(s[i] & 0xFF);
        le[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return convert(charset_.c_str(), "UTF-16LE", le, "?", 2);
}

}  // namespace qor::linux_impl
