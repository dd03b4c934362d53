/*
 * Checks the text helpers: trimming, substring ranges and positions that count from one, UTF-8
 * conversion that replaces bad bytes, decimal parsing, replacement and case folding.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(Text, TrimRemovesControlAndSpaceAtBothEnds) {
    EXPECT_EQ(trim(u" alice "), u"alice");
    // Control characters such as tab, CR, LF and \x01 are trimmed the same way as spaces.
    EXPECT_EQ(trim(u"\t\r\n alice\x01"), u"alice");
    EXPECT_EQ(trim(u"  "), u"");
    EXPECT_EQ(trim(u"a b"), u"a b");
    EXPECT_EQ(trim(u" alice "), trim(u"alice"));
}

TEST(Text, RangesCountFromOneAndStopAtTheEnd) {
    EXPECT_EQ(mid_range(u"abcdef", 2, 4), u"bcd");
    // A range that runs past the end is cut at the end, and one that starts past the end gives
    // empty text.
    EXPECT_EQ(mid_range(u"abcdef", 5, 99), u"ef");
    EXPECT_EQ(mid_range(u"abcdef", 7, 9), u"");
    EXPECT_EQ(mid(u"abcdef", 1, 2), u"ab");
    // pos counts from one and returns 0 when the text is not found.
    EXPECT_EQ(pos(u"cd", u"abcdef"), 3u);
    EXPECT_EQ(pos(u"x", u"abcdef"), 0u);
}

TEST(Text, Utf8RoundTripIncludingSurrogatesAndBadInput) {
    const text s = u"栎桥IP代理 6.6 \U0001F600";
    EXPECT_EQ(from_utf8(to_utf8(s)), s);
    EXPECT_EQ(from_utf8("\xff"), u"\uFFFD");
    // This cut-off sequence gives two replacement characters, one for each of its two bytes.
    EXPECT_EQ(from_utf8("\xe4\xb8"), u"\uFFFD\uFFFD");
}

TEST(Text, Decimals) {
    EXPECT_EQ(to_text(-12), u"-12");
    EXPECT_EQ(to_int(u" 42 "), 42);
    EXPECT_EQ(to_int(u"4x"), std::nullopt);
    EXPECT_EQ(to_int(u""), std::nullopt);
    EXPECT_EQ(to_int_or(u"abc", 7), 7);
}

TEST(Text, ReplaceAndCase) {
    EXPECT_EQ(replace_all(u"a.b.c", u".", u"-"), u"a-b-c");
    EXPECT_EQ(replace_all(u"Route ROUTE", u"route", u"x", true), u"x x");
    EXPECT_TRUE(equals_ignore_ascii_case(u"Software\\Roriviv", u"software\\roriviv"));
    // Empty pieces are kept, so "a||b" gives three pieces.
    EXPECT_EQ(split_keep_empty(u"a||b", u"|").size(), 3u);
}

}  // namespace
}  // namespace qor
