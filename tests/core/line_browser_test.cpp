/*
 * Drives the main form's line browser through the shared model fixture. It covers the area box,
 * the line box IPAddrTxt, the tree vt1 and the search box, all filled from the session's line
 * catalogue. Tests cover restoring the remembered selection from the machine-wide store,
 * searching, area changes, clicks and copying. They also cover refreshing the catalogue over HTTP,
 * parsing a catalogue value into a line record, and when the tree and line box let go of a
 * replaced catalogue.
 */
#include "catalogue/line_browser.h"

#include "catalogue/line_catalogue.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

class LineBrowserTest : public ModelTest {
protected:
    // Logs in and advances the virtual loop by 1000 so the main form has been filled before the
    // test reads it.
    Tfrmmain& shown() {
        EXPECT_TRUE(start_logged_in());
        loop.advance(1000);
        return *app->frmmain();
    }
    void remember(const char16_t* area, const char16_t* line) {
        store.create_key(RootKey::LocalMachine, kSelectionKey);
        store.write(RootKey::LocalMachine, kSelectionKey, kAreaValue, text(area));
        store.write(RootKey::LocalMachine, kSelectionKey, kLineValue, text(line));
    }
};

TEST_F(LineBrowserTest, RememberedSelectionAndItsFallbacks) {
    struct Case {
        const char16_t* area;
        const char16_t* line;
        const char16_t* want_area;
        const char16_t* want_line;
    };
    // Area "1" with line "1" picks the second area and its second line. An area past the list,
    // negative or non-numeric falls back to the first area and its first line, while an empty area
    // still keeps line "2" (sg1). A line past the area's end falls back to the first line (de1).
    const Case cases[] = {
        {u"1", u"1", u"Europe", u"de2"}, {u"-1", u"-1", u"亚洲", u"hk1"},
        {u"", u"2", u"亚洲", u"sg1"},    {u"5", u"1", u"亚洲", u"hk1"},  // the area list shrank
        {u"zz", u"1", u"亚洲", u"hk1"},  {u"1", u"9", u"Europe", u"de1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(to_utf8(c.area));
        remember(c.area, c.line);
        auto& main = shown();
        EXPECT_EQ(main.AreaTxt2.value(), c.want_area);
        EXPECT_EQ(main.AreaTxt.value(), c.want_area);
        EXPECT_EQ(main.IPAddrTxt.value(), c.want_line);
        ASSERT_FALSE(main.vt1.empty());
        EXPECT_EQ(
            app->session.line_catalogue.value(c.want_area, main.vt1.name(*main.vt1.first())) != u"",
            true);
    }
}

TEST_F(LineBrowserTest, SearchFiltersTheTreeButNotTheLineList) {
    auto& main = shown();
    main.linenametxt.set_text(u"nothing");
    // Key code 13 in the search box runs the search. A search that matches nothing empties the
    // tree, while the line box keeps all three lines.
    main.linenametxtKeyPress(13);
    EXPECT_TRUE(main.vt1.empty());
    EXPECT_EQ(main.IPAddrTxt.items().size(), 3u);

    main.linenametxt.set_text(u"sg");
    main.linenamesearchClick();
    EXPECT_EQ(tree_names(), std::vector<text>{u"sg1"});
    EXPECT_EQ(main.IPAddrTxt.value(), u"sg1");
    EXPECT_EQ(main.linenametxt.value(), u"sg");

    main.linenametxt.set_text(u"");
    main.linenamesearchClick();
    EXPECT_EQ(tree_names().size(), 3u);

    // Changing the area lists the whole new area and clears the search box.
    main.linenametxt.set_text(u"hk");
    main.AreaTxt2.user_select(1);
    EXPECT_EQ(tree_names(), (std::vector<text>{u"de1", u"de2"}));
    EXPECT_EQ(main.linenametxt.value(), u"");
    EXPECT_EQ(main.IPAddrTxt.value(), u"de1");
}

TEST_F(LineBrowserTest, AreaChangeIsRefusedDuringABatchSpeedTest) {
    auto& main = shown();
    app->batch_testing = true;
    main.AreaTxt2.user_select(1);
    // During a batch speed test the change is refused with a message, and the tree and area box
    // keep the first area.
    EXPECT_EQ(messages(), std::vector<text>{u"请先关闭测速"});
    EXPECT_EQ(tree_names().size(), 3u);
    EXPECT_EQ(main.AreaTxt2.value(), u"亚洲");
}

TEST_F(LineBrowserTest, TreeClickSelectsTheLineAndCopyPutsItOnTheClipboard) {
    auto& main = shown();
    // Double-clicking the third node selects sg1 and names it in the label. N19 then copies that
    // name, and a single click on node id 0 selects hk1.
    main.vt1.set_focused(main.vt1.nodes()[2].id);
    main.vt1DblClick();
    EXPECT_EQ(main.IPAddrTxt.value(), u"sg1");
    EXPECT_EQ(main.linelabel.caption(), u"当前节点：sg1");
    main.N19.click();
    EXPECT_EQ(toolkit.clipboard, u"sg1");
    main.vt1.set_focused(0);
    main.vt1Click();
    EXPECT_EQ(main.IPAddrTxt.value(), u"hk1");
}

TEST_F(LineBrowserTest, RefreshReplacesTheCatalogueOrKeepsItOnFailure) {
    auto& main = shown();
    // With no reply set for the refresh address, the update fails and shows a message, and the two
    // areas and three lines stay.
    main.N14.click();
    EXPECT_EQ(messages(), std::vector<text>{u"无法更新服务器列表，请稍后再试"});
    EXPECT_EQ(main.AreaTxt2.items().size(), 2u);
    EXPECT_EQ(tree_names().size(), 3u);

    // The reply carries the address scrambled with the deployment's scramble setting, as catalogue
    // values hold it. A successful refresh adds no second message.
    http.gets["http://acct1/sysadmin/useradmin/flushvpnlistqor66.php"] =
        "[Only]\r\nx1=" + to_utf8(scramble3(u"10.9.9.9", deployment.scramble)) + ",1%,0,1\r\n";
    main.N14.click();
    EXPECT_EQ(main.AreaTxt2.items(), std::vector<text>{u"Only"});
    EXPECT_EQ(tree_names(), std::vector<text>{u"x1"});
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(LineBrowserTest, LineRecordFields) {
    make_app();
    // Value fields run scrambled address, online rate, L2TP flag and mark number. "shift" has an
    // empty first field, and "empty" has no value at all.
    const LineList doc(u"[a]\nyes=" + scramble3(u"10.0.0.1", deployment.scramble) +
                       u",9%,1,4\nno=x,9%,0,1\nshift=,9%,1,1\nempty=\n");
    const auto& p = deployment.scramble;
    auto yes = make_line_record(doc, u"a", u"yes", 0, traditional);
    ASSERT_TRUE(yes);
    EXPECT_EQ(line_address(*yes, p), u"10.0.0.1");
    EXPECT_EQ(yes->delay, u"NA");
    EXPECT_EQ(yes->l2tpstatus, u"支持");
    EXPECT_EQ(yes->marknum, u"4");
    // The fourth argument picks the L2TP texts: with 2, a set flag reads "yes" and a clear one
    // "-"; with 0, the Chinese words.
    EXPECT_EQ(make_line_record(doc, u"a", u"yes", 2, traditional)->l2tpstatus, u"yes");
    EXPECT_EQ(make_line_record(doc, u"a", u"no", 2, traditional)->l2tpstatus, u"-");
    EXPECT_EQ(make_line_record(doc, u"a", u"no", 0, traditional)->l2tpstatus, u"不支持");
    // An empty first field moves the rest forward.
    EXPECT_EQ(make_line_record(doc, u"a", u"shift", 0, traditional)->onlinerate, u"1");
    EXPECT_FALSE(make_line_record(doc, u"a", u"empty", 0, traditional));
    EXPECT_EQ(line_server(doc, u"a", u"yes", p), u"10.0.0.1");
    EXPECT_EQ(line_server(doc, u"a", u"missing", p), u"");
}

}  // namespace
}  // namespace qor::test

namespace qor::test {
namespace {

// The tree and the line box read the catalogue in place: a new catalogue (a new login, a
// refresh) leaves them readable until they are refilled, and the refill lets go of the old one.
TEST_F(LineBrowserTest, ARefillLetsGoOfTheCatalogueItReplaced) {
    auto& main = shown();
    const std::weak_ptr<const LineListStore> old =
        app->session.line_catalogue.area(u"亚洲").store();
    // Assigning a new catalogue does not refill the form. The old storage lives on through the
    // line box and the tree, which still read its three lines and the rate column.
    app->session.line_catalogue = LineList(u"[Elsewhere]\r\nzz=a,1%,0,1\r\n");
    EXPECT_FALSE(old.expired());
    ASSERT_EQ(main.IPAddrTxt.items().size(), 3u);
    EXPECT_EQ(main.IPAddrTxt.items()[2], u"sg1");
    EXPECT_EQ(main.vt1.size(), 3u);
    EXPECT_EQ(main.vt1.cell_text(main.vt1.nodes()[0], 2).back(), u'%');

    http.gets["http://acct1/sysadmin/useradmin/flushvpnlistqor66.php"] =
        "[Only]\r\nx1=" + to_utf8(scramble3(u"10.9.9.9", deployment.scramble)) + ",1%,0,1\r\n";
    main.N14.click();
    EXPECT_EQ(tree_names(), std::vector<text>{u"x1"});
    EXPECT_EQ(main.IPAddrTxt.items(), std::vector<text>{u"x1"});
    // The refresh refilled both controls, so nothing holds the old storage any more.
    EXPECT_TRUE(old.expired());
}

}  // namespace
}  // namespace qor::test
