/*
 * Tests the wire transforms. swapK and unswapK exchange the first two K-length blocks.
 * scramble3/unscramble3 and scramble5/unscramble5 must round-trip under three parameter sets,
 * unscrambling garbage must never grow the input, and strip_spaces is checked on its own. Random
 * inputs come from fixed-seed mt19937 generators, so any failure repeats exactly.
 */
#include <gtest/gtest.h>

#include <random>

#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor {
namespace {

TEST(BlockSwap, ExchangesTheFirstTwoBlocks) {
    struct Case {
        const char16_t* in;
        std::size_t k;
        const char16_t* out;
    } cases[] = {
        {u"abcdefgh", 3, u"defabcgh"},  // 2K+2 letters: last two stay in place
        {u"abc", 3, u"abc"},            // K characters: unchanged
        {u"ab", 3, u"ab"},              // fewer than K: unchanged
        {u"", 3, u""},
        {u"abcde", 3, u"deabc"},  // short second block
        {u"abcdef", 3, u"defabc"},
        {u"abc", 0, u"abc"},
    };
    // Each case is checked in both directions: unswapK applied to the expected output must give
    // back the input.
    for (const auto& c : cases) {
        EXPECT_EQ(swapK(c.in, c.k), c.out) << "k=" << c.k;
        EXPECT_EQ(unswapK(c.out, c.k), c.in) << "k=" << c.k;
    }
}

TEST(BlockSwap, UnswapUndoesSwapForEveryLength) {
    const text s = u"0123456789abcdefghij";
    // k runs past half of the 20-character string and n starts at 0, so empty text, text shorter
    // than k and a short second block are all covered.
    for (std::size_t k = 0; k <= 12; ++k) {
        for (std::size_t n = 0; n <= s.size(); ++n) {
            const text part = s.substr(0, n);
            EXPECT_EQ(unswapK(swapK(part, k), k), part) << "k=" << k << " n=" << n;
        }
    }
}

text random_text(std::mt19937& rng, const text& alphabet, std::size_t max_length) {
    // The length is 1 + rng() % max_length, so it runs from 1 to max_length and is never empty;
    // max_length must be nonzero.
    text out(1 + rng() % max_length, u' ');
    for (auto& c : out) {
        c = alphabet[rng() % alphabet.size()];
    }
    return out;
}

text host_alphabet() {
    return u"abcdefghijklmnopqrstuvwxyz0123456789.-";
}

text password_alphabet() {
    text out;
    // Keeps code units 33 to 126 and 160 to 255, which is 94 + 96 = 190 characters; space and 127
    // to 159 are left out.
    for (char16_t c = 33; c < 256; ++c) {
        if (c < 127 || c >= 160) {
            out.push_back(c);
        }
    }
    return out;
}

class ScrambleRoundTrip : public testing::TestWithParam<ScrambleParams> {};

TEST_P(ScrambleRoundTrip, AddressesComeBackFromChain3) {
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        // Odd i gives a host-like string of up to 40 characters; even i gives a dotted quad of
        // four values from 0 to 255.
        const text address = i % 2 ? random_text(rng, host_alphabet(), 40)
                                   : to_text(rng() % 256) + u"." + to_text(rng() % 256) + u"." +
                                         to_text(rng() % 256) + u"." + to_text(rng() % 256);
        const text scrambled = scramble3(address, GetParam());
        // The scrambled text must differ from the input as well as decode back to it.
        EXPECT_NE(scrambled, address);
        EXPECT_EQ(unscramble3(scrambled, GetParam()), address);
    }
}

TEST_P(ScrambleRoundTrip, PasswordsComeBackFromChain5WhateverTheFiller) {
    std::mt19937 rng(13);
    for (int i = 0; i < 300; ++i) {
        const text password = random_text(rng, password_alphabet(), 24);
        // The filler has a random length from 1 to 12. Decoding takes no filler, so the password
        // must come back whatever filler was used.
        const text filler = random_text(rng, password_alphabet(), 12);
        const text scrambled = scramble5(password, GetParam(), filler);
        EXPECT_EQ(unscramble5(scrambled, GetParam()), password);
    }
}

// Both sets depart from the default deployment's values; this one sets r and h to zero, and
// long_params uses larger values.
ScrambleParams other_params() {
    ScrambleParams p;
    p.b1 = 1, p.b2 = 7, p.b3 = 2;
    p.r = 0, p.c1 = 9, p.c2 = 1, p.c3 = 2, p.c4 = 11, p.h = 0;
    return p;
}

ScrambleParams long_params() {
    ScrambleParams p;
    p.b1 = 20, p.b2 = 16, p.b3 = 30;
    p.r = 3, p.c1 = 40, p.c2 = 8, p.c3 = 13, p.c4 = 2, p.h = 25;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Deployments, ScrambleRoundTrip,
                         testing::Values(default_deployment().scramble, other_params(),
                                         long_params()));

TEST(Scramble, GarbageInputNeverFails) {
    std::mt19937 rng(17);
    const ScrambleParams& p = default_deployment().scramble;
    for (int i = 0; i < 500; ++i) {
        // Inputs are 0 to 63 code units taken from the full 16-bit range, including NUL and lone
        // surrogates. Decoding must return normally with no more characters than it was given.
        text junk(rng() % 64, u'\0');
        for (auto& c : junk) {
            c = static_cast<char16_t>(rng() % 0x10000);
        }
        EXPECT_LE(unscramble3(junk, p).size(), junk.size());
        EXPECT_LE(unscramble5(junk, p).size(), junk.size());
    }
}

TEST(StripSpaces, RemovesOnlyCode32) {
    // Only U+0020 is removed; tab and U+3000 survive, and text made only of spaces becomes empty.
    EXPECT_EQ(strip_spaces(u"  192.168.  1.  1  "), u"192.168.1.1");
    EXPECT_EQ(strip_spaces(u" a\tb \u3000c  "), u"a\tb\u3000c");
    EXPECT_EQ(strip_spaces(u"    "), u"");
}

}  // namespace
}  // namespace qor
