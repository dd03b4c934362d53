/*
 * Checks split_fields<N>, which cuts a text at a separator into a fixed array of N fields. The
 * table shows the rules: runs of separators act as one, separators at either end add no field,
 * pieces past N are dropped, and missing fields stay empty. Matching is by the whole separator and
 * is case-sensitive. The five-field cases come from a parameter table; separate tests cover a long
 * separator, a ten-field array and an empty separator.
 */
#include <gtest/gtest.h>

#include "wire/request_helper.h"

namespace qor {
namespace {

struct SplitCase {
    const char* input;
    const char* sep;
    std::array<const char*, 5> expected;
};

class Split5 : public ::testing::TestWithParam<SplitCase> {};

// Each field is compared as UTF-8, and a failure names the field (counting from one) and the
// input.
TEST_P(Split5, GivesTheFieldsCallersRelyOn) {
    const SplitCase& c = GetParam();
    auto got = split_fields<5>(from_utf8(c.input), from_utf8(c.sep));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(to_utf8(got[i]), c.expected[i])
            << "field " << i + 1 << " of \"" << c.input << "\"";
    }
}

// Used only by CutsAtALongMarker.
const std::string marker = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";  // a 32-character separator

// In "a,,b,,,c" the ",,," run matches ",," once and leaves ",c" as the third field. "aXb" stays
// whole because the separator "x" differs in case.
INSTANTIATE_TEST_SUITE_P(
    Table, Split5,
    ::testing::Values(SplitCase{"a|b", "|", {"a", "b", "", "", ""}},
                      SplitCase{"a||b", "|", {"a", "b", "", "", ""}},
                      SplitCase{"|a", "|", {"a", "", "", "", ""}},
                      SplitCase{"a|", "|", {"a", "", "", "", ""}},
                      SplitCase{"whole text", "|", {"whole text", "", "", "", ""}},
                      SplitCase{"", "|", {"", "", "", "", ""}},
                      SplitCase{"1|2|3|4|5", "|", {"1", "2", "3", "4", "5"}},
                      SplitCase{"1|2|3|4|5|6", "|", {"1", "2", "3", "4", "5"}},
                      SplitCase{"1||2", "|", {"1", "2", "", "", ""}},
                      SplitCase{"a|b||", "|", {"a", "b", "", "", ""}},
                      SplitCase{"||||||x", "|", {"x", "", "", "", ""}},
                      SplitCase{"aXb", "x", {"aXb", "", "", "", ""}},
                      SplitCase{"a,,b,,,c", ",,", {"a", "b", ",c", "", ""}},
                      SplitCase{"中文|线路", "|", {"中文", "线路", "", "", ""}}));

TEST(SplitFields, CutsAtALongMarker) {
    text sep = from_utf8(marker);
    // The marker differs from its neighbour only in the last digit; that one must not cut.
    text near = from_utf8(marker.substr(0, 31) + "1");
    // The near-miss marker inside the second field must not cut, so the fields are "user",
    // pa+near+ss and "tail".
    auto got = split_fields<5>(u"user" + sep + u"pa" + near + u"ss" + sep + u"tail", sep);
    EXPECT_EQ(got[0], u"user");
    EXPECT_EQ(got[1], u"pa" + near + u"ss");
    EXPECT_EQ(got[2], u"tail");
    EXPECT_EQ(got[3], u"");
}

TEST(SplitFields, TenthFieldIsTheTenthPieceNotTheRest) {
    // Twelve pieces into ten fields: field ten is "10" on its own, and 11 and 12 are dropped
    // rather than joined onto it.
    auto got = split_fields<10>(u"1,2,3,4,5,6,7,8,9,10,11,12", u",");
    EXPECT_EQ(got[0], u"1");
    EXPECT_EQ(got[9], u"10");
}

// With an empty separator nothing is cut, and the whole input becomes the first field.
TEST(SplitFields, EmptySeparatorLeavesTheTextWhole) {
    auto got = split_fields<5>(u"a|b", u"");
    EXPECT_EQ(got[0], u"a|b");
    EXPECT_EQ(got[1], u"");
}

}  // namespace
}  // namespace qor
