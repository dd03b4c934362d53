// The catalogue's INI document beyond the basic reading: which of several equal names wins,
// lookups in large sections, and documents that outlive the text they were read from.
#include <gtest/gtest.h>

#include <memory>

#include "wire/ini_document.h"

namespace qor {
namespace {

TEST(IniDocumentLookup, FirstOfEqualKeysWinsAlsoAcrossARepeatedSection) {
    // Lines break at a lone \r here. The section appears as both "hk" and "HK", a line without '='
    // becomes a key, and "[]" names an empty section with an empty key.
    const IniDocument doc(
        u"[hk]\rk=first\rK=second\r[other]\rk=elsewhere\r[HK]\rk=third\rlone key\r[]\r=empty\r");
    // Keys fold case, so "k" and "K" both match, and the first in text order wins ahead of
    // "second" and "third".
    EXPECT_EQ(doc.value(u"hk", u"k"), u"first");
    // Both spellings of the section pool their keys in text order, each kept as written.
    EXPECT_EQ(doc.keys(u"Hk"), (std::vector<text>{u"k", u"K", u"k", u"lone key"}));
    EXPECT_EQ(doc.value(u"hk", u"LONE KEY"), u"");
    EXPECT_TRUE(doc.has_section(u""));
    EXPECT_EQ(doc.keys(u""), (std::vector<text>{u""}));
    EXPECT_EQ(doc.value(u"", u""), u"empty");
}

TEST(IniDocumentLookup, OnlyAsciiLettersMatchWithoutCase) {
    const IniDocument doc(u"[Zone]\nÄpfel=1\näpfel=2\nKey=3\n");
    EXPECT_EQ(doc.value(u"zONE", u"key"), u"3");
    // Only ASCII letters fold, so "äpfel" and "ÄPFEL" are different keys, each finding its own
    // value.
    EXPECT_EQ(doc.value(u"zone", u"äpfel"), u"2");
    EXPECT_EQ(doc.value(u"zone", u"ÄPFEL"), u"1");
    EXPECT_FALSE(doc.has_section(u"Zone "));
}

TEST(IniDocumentLookup, EveryKeyOfALargeSectionIsFound) {
    text content = u"[big]\r\n";
    for (int i = 0; i < 3000; ++i) {
        content += u"Line" + to_text(i) + u"=" + to_text(i * 7) + u"\r\n";
    }
    const IniDocument doc(content);
    ASSERT_EQ(doc.entry_count(u"BIG"), 3000u);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(doc.value(u"big", u"line" + to_text(i)), to_text(i * 7)) << i;
    }
    // One past the last written key: the loop wrote Line0 through Line2999.
    EXPECT_EQ(doc.value(u"big", u"line3000"), u"");
}

// The source text and the original are freed before the copy and the moved-to document are read,
// so each must hold its own text.
TEST(IniDocumentLookup, CopiesAndMovesOutliveTheOriginalAndItsText) {
    auto text_source = std::make_unique<text>(u"[a]\nx=1\n[b]\ny=2\n");
    auto original = std::make_unique<IniDocument>(*text_source);
    text_source.reset();
    IniDocument copy = *original;
    IniDocument moved = std::move(*original);
    original.reset();
    for (const IniDocument* doc : {&copy, &moved}) {
        EXPECT_EQ(doc->sections(), (std::vector<text>{u"a", u"b"}));
        EXPECT_EQ(doc->value(u"B", u"Y"), u"2");
    }
    IniDocument assigned;
    assigned = copy;
    EXPECT_EQ(assigned.value_view(u"a", u"x"), u"1");
}

}  // namespace
}  // namespace qor
