#include <gtest/gtest.h>

#include "platform/linux/iconv/iconv_codec.h"

namespace qor {
namespace {

TEST(IconvCodec, GbkRoundTrip) {
    linux_impl::IconvCodec gbk;
    const std::string bytes = "\xD6\xD0\xCE\xC4 ok";  // "中文 ok"
    EXPECT_EQ(gbk.decode(bytes), u"中文 ok");
    EXPECT_EQ(gbk.encode(u"中文 ok"), bytes);
}

TEST(IconvCodec, BadBytesBecomeReplacementAndTheRestSurvives) {
    linux_impl::IconvCodec gbk;
    EXPECT_EQ(gbk.decode("a\xFF"
                         "b"),
              u"a\uFFFD"
              u"b");
    EXPECT_EQ(gbk.decode("a\xD6"), u"a\uFFFD");  // cut off in the middle of a character
}

TEST(IconvCodec, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    linux_impl::IconvCodec gbk;
    EXPECT_EQ(gbk.encode(u"a\u0E01b"), "a?b");  // Thai is not in GBK
}

}  // namespace
}  // namespace qor
