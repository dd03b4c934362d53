/*
 * Compares md5hex with OpenSSL's MD5 of the same text's UTF-8 bytes over 600 texts. The first 200
 * take every length from 0 to 199 in turn, and the other 400 take random lengths below 2000.
 * Characters are mixed across one-, two- and three-byte UTF-8.
 */
#include <gtest/gtest.h>
#include <openssl/md5.h>

#include <random>

#include "wire/digests.h"

namespace qor {
namespace {

std::string openssl_md5hex(const std::string& bytes) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        // Puts the high nibble first in lower-case digits, so the byte 0x3a becomes "3a".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Lengths around the 55/56/64-byte padding boundaries matter most.
TEST(Md5HexAgainstOpenSsl, RandomTexts) {
    // The fixed seed 3 gives the same texts on every run, so a failing length reproduces.
    std::mt19937 rng(3);
    for (int round = 0; round < 600; ++round) {
        const std::size_t length = round < 200 ? round : rng() % 2000;
        text t(length, u'\0');
        for (auto& c : t) {
            // Mostly ASCII, with Latin-1 and CJK to exercise multi-byte UTF-8.
            const unsigned pick = rng() % 10;
            c = static_cast<char16_t>(pick < 7   ? rng() % 128
                                      : pick < 9 ? rng() % 256
                                                 : 0x4E00 + rng() % 0x5000);
        }
        EXPECT_EQ(to_utf8(md5hex(t)), openssl_md5hex(to_utf8(t))) << "length " << length;
    }
}

}  // namespace
}  // namespace qor
