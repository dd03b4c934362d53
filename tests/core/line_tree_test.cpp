/*
 * Tests two things the line list depends on: the INI reader that holds the downloaded catalogue,
 * and LineTree, which keeps one row per line and orders, colours and focuses those rows. The
 * fixture adds rows that carry only a name and a delay text, and reads back the shown order
 * through names().
 */
#include "catalogue/line_tree.h"

#include <gtest/gtest.h>

#include "wire/ini_document.h"

namespace qor {
namespace {

TEST(IniDocument, KeepsOrderAndMatchesNamesWithoutCase) {
    // Text before the first section is dropped. Spaces around '=' are trimmed, and ';' lines and
    // blank lines are skipped. A value is everything after the first '='.
    const IniDocument doc(
        u"junk=before any section\r\n"
        u"[中转加速]\r\n"
        u"b-line = v1\r\n"
        u"; a comment\r\n"
        u"\r\n"
        u"A-line=v2=with equals\n"
        u"[Asia]\n"
        u"x=1\n"
        u"[ASIA]\n"
        u"y=2\n");
    // [ASIA] names the same section as [Asia], so its entry merges in under the first spelling.
    // That gives two sections, and two entries in Asia.
    EXPECT_EQ(doc.sections(), (std::vector<text>{u"中转加速", u"Asia"}));
    EXPECT_EQ(doc.keys(u"中转加速"), (std::vector<text>{u"b-line", u"A-line"}));
    EXPECT_EQ(doc.value(u"中转加速", u"a-LINE"), u"v2=with equals");
    EXPECT_EQ(doc.value(u"asia", u"Y"), u"2");
    EXPECT_EQ(doc.entry_count(u"Asia"), 2u);
    // An unknown section answers with an empty value and no keys instead of failing.
    EXPECT_EQ(doc.value(u"nowhere", u"x"), u"");
    EXPECT_TRUE(doc.keys(u"nowhere").empty());
    EXPECT_TRUE(IniDocument(u"").empty());
}

class LineTreeTest : public ::testing::Test {
protected:
    void add(const char16_t* name, const char16_t* delay) {
        ps r;
        r.name = name;
        r.delay = delay;
        tree.add(r);
    }
    std::vector<text> names() const {
        std::vector<text> out;
        for (const auto& n : tree.nodes()) {
            out.push_back(text(tree.name(n)));
        }
        return out;
    }
    LineTree tree{"vt1"};
};

TEST_F(LineTreeTest, DelaySortPutsUnmeasuredLastAndHeaderClickReverses) {
    add(u"a", u"NA");
    add(u"b", u"120");
    add(u"c", u"Unknown");
    add(u"d", u"35");
    add(u"e", u"120");
    ASSERT_EQ(tree.sort_column(), 1);
    tree.sort();
    // Numeric delays ascend (35, 120, 120), and both unmeasured texts, NA and Unknown, follow them
    // in the order they were added.
    EXPECT_EQ(names(), (std::vector<text>{u"d", u"b", u"e", u"a", u"c"}));
    tree.header_click(1);
    EXPECT_EQ(tree.sort_direction(), SortDirection::Descending);
    // Clicking the current sort column flips the direction and re-sorts. Both pairs of equal keys
    // (b/e and a/c) come out swapped, because descending answers 1 for ties.
    EXPECT_EQ(names(), (std::vector<text>{u"c", u"a", u"e", u"b", u"d"}));
    // Equal keys never compare as equal: ascending keeps their current order.
    tree.header_click(1);
    EXPECT_EQ(names(), (std::vector<text>{u"d", u"e", u"b", u"c", u"a"}));
}

// The header shows a sort arrow only while the rows stand in the sort column's order.
TEST_F(LineTreeTest, SortOrderHoldsFromASortUntilTheNextLineIsAdded) {
    add(u"a", u"NA");
    EXPECT_FALSE(tree.in_sort_order()) << "the catalogue's order";
    add(u"b", u"35");
    tree.sort();
    EXPECT_TRUE(tree.in_sort_order());
    add(u"c", u"10");
    EXPECT_FALSE(tree.in_sort_order());
    tree.header_click(0);
    EXPECT_TRUE(tree.in_sort_order());
    tree.clear();
    EXPECT_FALSE(tree.in_sort_order());
}

TEST_F(LineTreeTest, ComparisonNeverAnswersEqualOnTheSortColumn) {
    ps x;
    x.name = u"same";
    // Equal rows on the sort column answer -1 while ascending and 1 while descending.
    EXPECT_EQ(tree.compare(x, x, 1), -1);
    EXPECT_EQ(tree.compare(x, x, 0), 0);  // not the sort column
    tree.header_click(0);                 // name, descending
    EXPECT_EQ(tree.compare(x, x, 0), 1);
}

TEST_F(LineTreeTest, NameSortComparesCodeUnits) {
    add(u"b", u"NA");
    add(u"B", u"NA");
    add(u"a", u"NA");
    tree.set_sort(0, SortDirection::Ascending);
    tree.sort();
    // Ordering is by UTF-16 code unit with no case folding: 'B' (0x42) sorts before 'a' (0x61).
    EXPECT_EQ(names(), (std::vector<text>{u"B", u"a", u"b"}));
}

TEST_F(LineTreeTest, CellColoursFollowDelay) {
    struct Case {
        const char16_t* delay;
        Colour fill;
    };
    // Each band includes its top value: 200 still takes the first fill and 201 the next. NA and a
    // negative number get no fill.
    const Case cases[] = {
        {u"NA", kDefaultColour},  {u"0", kDelayFill200},      {u"200", kDelayFill200},
        {u"201", kDelayFill250},  {u"250", kDelayFill250},    {u"300", kDelayFill300},
        {u"301", kDelayFillSlow}, {u"禁ping", kDelayFill200}, {u"-5", kDefaultColour}};
    for (const auto& c : cases) {
        tree.clear();
        add(u"x", c.delay);
        EXPECT_EQ(tree.cell_style(*tree.first()).fill, c.fill) << to_utf8(c.delay);
    }
}

TEST_F(LineTreeTest, FocusedRowIsHighlightedUnderItsDelayColour) {
    add(u"x", u"NA");
    add(u"y", u"-3");
    add(u"z", u"80");
    for (const auto& node : tree.nodes()) {
        tree.set_focused(node.id);
        const auto style = tree.cell_style(node);
        EXPECT_TRUE(style.bold);
        EXPECT_EQ(style.font, kFocusFont);
        // Under focus, a row keeps its delay colour if it has one (80 is in the 200 band). Rows
        // with NA or -3 take the focus fill instead.
        EXPECT_EQ(style.fill, tree.delay(node) == u"80" ? kDelayFill200 : kFocusFill);
        EXPECT_EQ(style.widen_px, 4);
    }
}

TEST_F(LineTreeTest, ClearedNodesAreNotFoundAgain) {
    add(u"x", u"NA");
    const auto id = tree.first()->id;
    tree.set_focused(id);
    tree.clear();
    add(u"x", u"NA");
    // Ids are not reused after clear. The old id finds nothing even though an identical row was
    // added again, and the focus goes with it.
    EXPECT_EQ(tree.find(id), nullptr);
    EXPECT_EQ(tree.focused(), nullptr);
}

}  // namespace
}  // namespace qor
