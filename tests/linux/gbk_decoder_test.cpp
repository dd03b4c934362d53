/*
 * Checks decode_gbk against iconv's own GBK to UTF-16LE conversion. It covers every single byte,
 * every byte pair followed by a letter, and seeded random byte strings. It also checks that
 * IconvCodec decodes the same way, both by default and when named "gbk".
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>

#include "platform/linux/iconv/gbk_decoder.h"
#include "platform/linux/iconv/iconv_codec.h"

namespace qor {
namespace {

// iconv itself, with the codec's rule for bad input: U+FFFD, then resume at the next byte.
text iconv_reference(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-16LE", "GBK");
    text out;
    char* src = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char16_t buffer[256];
        char* dst = reinterpret_cast<char*>(buffer);
        std::size_t room = sizeof buffer;
        // E2BIG only means the buffer is full: its output is appended and the loop goes round
        // again.
        const std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, (sizeof buffer - room) / sizeof(char16_t));
        // An invalid or incomplete sequence skips exactly one byte and emits U+FFFD. For example,
        // "a\xFF" gives 'a', then an error, then U+FFFD.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ++src;
            --left;
            out.push_back(u'\uFFFD');
        }
    }
    iconv_close(cd);
    return out;
}

TEST(GbkDecoder, MatchesIconvOnEverySingleByteAndEveryBytePair) {
    for (unsigned first = 0; first < 256; ++first) {
        const std::string single(1, static_cast<char>(first));
        ASSERT_EQ(linux_impl::decode_gbk(single), iconv_reference(single)) << first;
        for (unsigned second = 0; second < 256; ++second) {
            // A following ASCII letter shows where each decoder resumes after the pair.
            const std::string pair{static_cast<char>(first), static_cast<char>(second), 'z'};
            ASSERT_EQ(linux_impl::decode_gbk(pair), iconv_reference(pair))
                << std::hex << first << " " << second;
        }
    }
}

TEST(GbkDecoder, MatchesIconvOnRandomBytesAndIsWhatTheCodecUses) {
    // The fixed seed makes failures repeatable. Lengths grow by 7 each round, from 1 up to 1 + 199
    // * 7 = 1394 bytes.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(1 + round * 7, '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(byte(random));
        }
        ASSERT_EQ(linux_impl::decode_gbk(bytes), iconv_reference(bytes)) << round;
    }
    const std::string line = "[\xCF\xE3\xB8\xDB]\r\n\xCF\xE3\xB8\xDB\xCF\xDF\xC2\xB7\x31=a,b\xFF";
    EXPECT_EQ(linux_impl::IconvCodec().decode(line), iconv_reference(line));
    EXPECT_EQ(linux_impl::IconvCodec("gbk").decode(line), iconv_reference(line));
}

}  // namespace
}  // namespace qor
