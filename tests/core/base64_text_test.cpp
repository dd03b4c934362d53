#include <gtest/gtest.h>

#include <random>

#include "wire/transforms.h"

namespace qor {
namespace {

struct Vector {
    const char* plain;
    const char* encoded;
};

// RFC 4648, section 10.
constexpr Vector kRfc4648[] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}};

TEST(Base64Text, Rfc4648VectorsBothWays) {
    for (const auto& v : kRfc4648) {
        EXPECT_EQ(b64decode(from_latin1(v.encoded)), from_latin1(v.plain)) << v.encoded;
        EXPECT_EQ(b64encode(from_latin1(v.plain)), from_latin1(v.encoded)) << v.plain;
    }
}

TEST(Base64Text, PaddingIsOptionalAndOnlyTwoCharactersAreDropped) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Zm8", "fo"},     // n mod 4 = 3 without padding: two characters
        {"Zg", "f"},       // n mod 4 = 2 without padding: one character
        {"Zm9vY", "foo"},  // n mod 4 = 1: the stray last character is ignored
        {"=", ""},        {"==", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b64decode(from_latin1(c.in)), from_latin1(c.out)) << c.in;
    }
    // Only two '=' are dropped; a third one is decoded as a character of the last group.
    EXPECT_EQ(b64decode(u"Zg==="), (text{u'f', u'\0'}));
}

TEST(Base64Text, HighBytesBecomeSingleCharacters) {
    // 0xE4 0xB8 0xAD is UTF-8 for U+4E2D; the decoder must not join the bytes.
    EXPECT_EQ(b64decode(u"5Lit"), (text{u'\u00E4', u'\u00B8', u'\u00AD'}));
    EXPECT_EQ(b64decode(u"5A=="), text(1, u'\u00E4'));
    EXPECT_EQ(b64encode(text(1, u'\u00E4')), u"5A==");
}

TEST(Base64Text, CharactersOutsideTheAlphabetCountAsZero) {
    // "A" has value 0, so a foreign character decodes exactly like an "A" in its place.
    EXPECT_EQ(b64decode(u"Zm9*"), b64decode(u"Zm9A"));
    const text lone_surrogate(1, static_cast<char16_t>(0xD800));
    EXPECT_EQ(b64decode(u"\u4E2D" + lone_surrogate + u"==Zg"), b64decode(u"AAAAZg"));
}

TEST(Base64Text, RandomInputNeverFailsAndRoundTripsBytes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        text junk(rng() % 40, u'\0');
        for (auto& c : junk) {
            c = static_cast<char16_t>(rng() % 0x10000);
        }
        const text decoded = b64decode(junk);
        EXPECT_LE(decoded.size(), junk.size());
        for (char16_t c : decoded) {
            EXPECT_LT(c, 256);
        }
        text bytes(rng() % 40, u'\0');
        for (auto& c : bytes) {
            c = static_cast<char16_t>(rng() % 256);
        }
        EXPECT_EQ(b64decode(b64encode(bytes)), bytes);
    }
}

}  // namespace
}  // namespace qor
