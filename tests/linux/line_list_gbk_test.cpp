// The line list as the back end sends it, in GBK: read after decoding, a trail byte that looks
// like ASCII ("]", "A", "a") belongs to its character and is never taken for punctuation or a
// letter to match without case.

#include <gtest/gtest.h>

#include "platform/linux/iconv/gbk_decoder.h"
#include "wire/line_list.h"

namespace qor {
namespace {

TEST(LineListFromGbk, TrailBytesThatLookLikeAsciiStayInTheirCharacters) {
    // 乚 is 81 5D ("]"), 丄 is 81 41 ("A"), 乤 is 81 61 ("a"); the last line has no line break.
    const std::string reply =
        "[\xc7\xf8\xd3\xf2\x81]]\r\n"
        "[abc\x81]\r\n"
        "\x81"
        "A=1,95%,1,1\r\n"
        "\x81"
        "a=2,50%,0,1\r\n"
        "\xcf\xe3\xb8\xdb\xcf\xdf\xc2\xb7"
        "9=3,10%,1,1";
    const LineList list(linux_impl::decode_gbk(reply));
    EXPECT_EQ(list.sections(), std::vector<text>{u"区域乚"});
    // "[abc乚" is no section line: its last byte is half of a character.
    EXPECT_EQ(list.keys(u"区域乚"), (std::vector<text>{u"[abc乚", u"丄", u"乤", u"香港线路9"}));
    EXPECT_EQ(list.value(u"区域乚", u"丄"), u"1,95%,1,1");
    EXPECT_EQ(list.value(u"区域乚", u"乤"), u"2,50%,0,1");
    EXPECT_EQ(list.value(u"区域乚", u"香港线路9"), u"3,10%,1,1");
    EXPECT_EQ(list.area(u"区域乚").key(3), u"香港线路9");
}

}  // namespace
}  // namespace qor
