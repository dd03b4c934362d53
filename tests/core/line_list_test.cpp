#include "wire/line_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "wire/ini_document.h"

namespace qor {
namespace {

// The session's compact list reads every text exactly as the general INI document does.
TEST(LineList, ReadsTheTextAsTheIniDocumentDoes) {
    const char16_t* texts[] = {
        u"junk=before any section\r\n[中转加速]\r\nb-line = v1\r\n; a comment\r\n\r\n"
        u"A-line=v2=with equals\n[Asia]\nx=1\n[ASIA]\ny=2\n",
        u"[Zone]\nÄpfel=1\näpfel=2\nKey=3\n",
        u"[a]\nx=1\n[b]\nz=3\n[A]\nX=2\nx=4\n",
        u"[区]\n香港-01=1,50%,1,1\n香港-01=2\nno equals sign\nempty=\n值=中文在线率\n",
        u"[a]\n末行=最后一行,95%,1,1",  // the last line without a line break
        u"",
        u"[]\n=\n",
    };
    for (const char16_t* t : texts) {
        SCOPED_TRACE(to_utf8(t));
        const LineList list(t);
        const IniDocument doc(t);
        ASSERT_EQ(list.sections(), doc.sections());
        EXPECT_EQ(list.empty(), doc.empty());
        for (const auto& area : doc.sections()) {
            EXPECT_EQ(list.keys(area), doc.keys(area));
            EXPECT_EQ(list.entry_count(area), doc.entry_count(area));
            EXPECT_EQ(list.keys(ascii_upper(area)), doc.keys(area));
            const auto entries = doc.entry_views(area);
            const AreaLines lines = list.area(area);
            ASSERT_EQ(lines.size(), entries.size());
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines.key(i), entries[i].first);
                EXPECT_EQ(lines.value(i).to_text(), entries[i].second);
                EXPECT_EQ(list.value(area, ascii_lower(lines.key(i))),
                          doc.value(area, ascii_lower(lines.key(i))));
            }
        }
        EXPECT_EQ(list.value(u"nowhere", u"x"), u"");
        EXPECT_TRUE(list.area(u"nowhere").empty());
    }
}

TEST(LineList, ValuesBeyondOneByteACharacterKeepEveryUnit) {
    const LineList list(u"[a]\nascii=abc,95%\nlatin=é,ÿ\nwide=中文,𠀀\nlast=x");
    EXPECT_EQ(list.value(u"a", u"ascii"), u"abc,95%");
    EXPECT_EQ(list.value(u"a", u"latin"), u"é,ÿ");
    EXPECT_EQ(list.value(u"a", u"wide"), u"中文,𠀀");
    EXPECT_EQ(list.value(u"a", u"last"), u"x");
    // Stored text compares by code units whichever way it is stored.
    EXPECT_LT(list.stored_value(u"a", u"latin").compare(list.stored_value(u"a", u"wide")), 0);
    EXPECT_GT(list.stored_value(u"a", u"latin").compare(list.stored_value(u"a", u"ascii")), 0);
}

// The tree and the line box hold an area's lines; a list replaced under them (a refresh, a new
// login) must not leave them reading freed text.
TEST(LineList, AnAreaOutlivesTheListItCameFrom) {
    auto list = std::make_unique<LineList>(u"[香港]\n香港线路1=a,1%,1,1\n香港线路2=b,2%,0,1\n");
    const AreaLines lines = list->area(u"香港");
    const std::weak_ptr<const LineListStore> store = lines.store();
    list = std::make_unique<LineList>(u"[other]\nx=1\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.key(1), u"香港线路2");
    EXPECT_EQ(lines.value(1).to_text(), u"b,2%,0,1");
    EXPECT_FALSE(store.expired());
}

}  // namespace
}  // namespace qor
