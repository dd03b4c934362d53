// The tree's nodes point into the catalogue: what they show, how they sort, how long the
// catalogue's text lives under them.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "catalogue/line_tree.h"
#include "wire/line_list.h"

namespace qor {
namespace {

std::vector<text> names_of(const LineTree& tree) {
    std::vector<text> out;
    for (const auto& n : tree.nodes()) {
        out.push_back(text(tree.name(n)));
    }
    return out;
}

void list_all(LineTree& tree, const AreaLines& lines) {
    tree.clear();
    tree.set_l2tp_texts(u"支持", u"不支持");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        tree.add_line(lines, i);
    }
}

TEST(LineTreeNodes, CellsShowTheCatalogueLineAndTheListingsL2tpTexts) {
    const LineList list(u"[a]\n香港-01=c2NyYW1ibGVk,95%,1,3\nlast=,x%,0,7");
    LineTree tree("vt1");
    list_all(tree, list.area(u"a"));
    ASSERT_EQ(tree.size(), 2u);
    const LineNode& first = tree.nodes()[0];
    EXPECT_EQ(tree.cell_text(first, 0), u"香港-01");
    EXPECT_EQ(tree.cell_text(first, 1), u"NA");
    EXPECT_EQ(tree.cell_text(first, 2), u"95%");
    EXPECT_EQ(tree.cell_text(first, 3), u"支持");
    EXPECT_EQ(tree.marknum(first), u"3");
    EXPECT_EQ(tree.scrambled_server(first), u"c2NyYW1ibGVk");
    // The last line of the text, its empty first field dropped as split5 drops it.
    const ps last = tree.record(tree.nodes()[1]);
    EXPECT_EQ(last.name, u"last");
    EXPECT_EQ(last.scrambled_server, u"x%");
    EXPECT_EQ(last.onlinerate, u"0");
    EXPECT_EQ(last.l2tpstatus, u"不支持");
    EXPECT_EQ(last.marknum, u"");
}

TEST(LineTreeNodes, ADelayReadsBackAsTheTextThatWasSet) {
    struct Case {
        const char16_t* delay;
        long long sort_key;
    };
    const Case cases[] = {{u"NA", 37000000},
                          {u"0", 0},
                          {u"35", 35},
                          {u"-3", -3},
                          {u"007", 7},
                          {u" 12", 12},
                          {u"+5", 5},
                          {u"禁ping", 37000000},
                          {u"Unknown", 37000000},
                          {u"99999999999", 99999999999LL}};
    LineTree tree("vt1");
    for (const auto& c : cases) {
        ps r;
        r.name = c.delay;
        r.delay = c.delay;
        tree.add(r);
    }
    for (const auto& node : tree.nodes()) {
        EXPECT_EQ(tree.delay(node), tree.name(node));
    }
    // And sorts as its text would: by the number it reads as, or after every measurement.
    tree.sort();
    std::vector<text> want;
    std::vector<Case> ordered(std::begin(cases), std::end(cases));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Case& a, const Case& b) { return a.sort_key < b.sort_key; });
    for (const auto& c : ordered) {
        want.emplace_back(c.delay);
    }
    EXPECT_EQ(names_of(tree), want);
}

// The order the header's comparison gives when a merge takes the left node unless the
// comparison is positive: the rule the sort must keep, ties included.
std::vector<text> header_rule_order(const LineTree& tree) {
    std::vector<ps> rows;
    for (const auto& n : tree.nodes()) {
        rows.push_back(tree.record(n));
    }
    const auto merge = [&](auto& self, std::size_t lo, std::size_t hi) -> void {
        if (hi - lo < 2) {
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        self(self, lo, mid);
        self(self, mid, hi);
        std::vector<ps> out;
        std::size_t i = lo;
        std::size_t j = mid;
        while (i < mid && j < hi) {
            if (tree.compare(rows[i], rows[j], tree.sort_column()) <= 0) {
                out.push_back(rows[i++]);
            } else {
                out.push_back(rows[j++]);
            }
        }
        out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(i),
                   rows.begin() + static_cast<std::ptrdiff_t>(mid));
        out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(j),
                   rows.begin() + static_cast<std::ptrdiff_t>(hi));
        std::move(out.begin(), out.end(), rows.begin() + static_cast<std::ptrdiff_t>(lo));
    };
    merge(merge, 0, rows.size());
    std::vector<text> names;
    for (const auto& r : rows) {
        names.push_back(r.name);
    }
    return names;
}

TEST(LineTreeNodes, EveryColumnSortsAsTheHeadersComparisonOrdersTiesIncluded) {
    // Few distinct rates, L2TP values and delays, so that most keys tie.
    std::mt19937 rng(11);
    text reply = u"[a]\n";
    for (int i = 0; i < 300; ++i) {
        reply += u"线路" + to_text(static_cast<long long>(rng() % 40)) + u"-" +
                 to_text(static_cast<long long>(i)) + u"=addr," +
                 to_text(static_cast<long long>(rng() % 5)) + u"%," +
                 to_text(static_cast<long long>(rng() % 2)) + u",1\n";
    }
    const LineList list(reply);
    LineTree tree("vt1");
    list_all(tree, list.area(u"a"));
    const char16_t* delays[] = {u"NA", u"35", u"120", u"Unknown", u"007", u"35"};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        tree.set_delay(*tree.find(tree.nodes()[i].id), delays[rng() % 6]);
    }
    for (int column = 0; column < 4; ++column) {
        for (const auto direction : {SortDirection::Ascending, SortDirection::Descending}) {
            SCOPED_TRACE(column);
            tree.set_sort(column, direction);
            const auto want = header_rule_order(tree);
            tree.sort();
            ASSERT_EQ(names_of(tree), want);
            // Ids still find their nodes after the rows moved.
            for (const auto& n : tree.nodes()) {
                ASSERT_EQ(tree.find(n.id), &n);
            }
        }
    }
}

TEST(LineTreeNodes, DelaySortOrdersNegativeWideAndWordDelaysAsTheHeadersComparison) {
    // Delays over the whole 32-bit range, words among them, and one beyond it (then the sort
    // takes its other way): every direction gives the header rule's order.
    const char16_t* delays[] = {u"NA",       u"-2147483648", u"2147483647", u"-1",
                                u"65536",    u"255",         u"256",        u"0",
                                u"禁ping",   u"16777216",    u"-65536",     u"37000000",
                                u"37000001", u"Unknown",     u"-256",       u"255"};
    for (const bool beyond_32_bits : {false, true}) {
        SCOPED_TRACE(beyond_32_bits);
        LineTree tree("vt1");
        for (std::size_t i = 0; i < 64; ++i) {
            ps r;
            r.name = u"n" + to_text(static_cast<long long>(i));
            r.delay = delays[(i * 7) % std::size(delays)];
            tree.add(r);
        }
        if (beyond_32_bits) {
            tree.set_delay(*tree.find(tree.nodes()[5].id), u"99999999999");
        }
        for (const auto direction : {SortDirection::Ascending, SortDirection::Descending}) {
            tree.set_sort(1, direction);
            const auto want = header_rule_order(tree);
            tree.sort();
            ASSERT_EQ(names_of(tree), want);
            for (const auto& n : tree.nodes()) {
                ASSERT_EQ(tree.find(n.id), &n);
            }
        }
    }
}

TEST(LineTreeNodes, TheTreeHoldsItsCatalogueUntilItIsCleared) {
    auto list = std::make_unique<LineList>(u"[香港]\n香港线路1=a,1%,1,1\n香港线路2=b,2%,0,1\n");
    LineTree tree("vt1");
    list_all(tree, list->area(u"香港"));
    const std::weak_ptr<const LineListStore> store = list->area(u"香港").store();
    // A new login replaces the catalogue while the tree still shows the old one.
    list = std::make_unique<LineList>(u"[other]\nx=1,9%,0,1\n");
    EXPECT_EQ(tree.cell_text(tree.nodes()[1], 0), u"香港线路2");
    EXPECT_EQ(tree.cell_text(tree.nodes()[1], 2), u"2%");
    EXPECT_FALSE(store.expired());
    // The refill lets go of the old text.
    list_all(tree, list->area(u"other"));
    EXPECT_TRUE(store.expired());
    EXPECT_EQ(names_of(tree), std::vector<text>{u"x"});
    EXPECT_THROW(tree.add_line(LineList(u"[y]\ny=1").area(u"y"), 0), std::logic_error);
}

}  // namespace
}  // namespace qor
