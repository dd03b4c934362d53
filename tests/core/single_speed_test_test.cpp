// The single speed test and its window on the virtual clock with the simulated echo.

#include "app/form1.h"
#include "model_fixture.h"

namespace qor::test {
namespace {

// Fixture over ModelTest: icmp is a reference to the host's simulated echo, so each test can
// script replies, losses and unresolvable hosts and then read back the requests that were sent.
class SingleSpeedTestTest : public ModelTest {
protected:
    sim::SimIcmpEcho& icmp = host.icmp;
};

TEST_F(SingleSpeedTestTest, SevenLinesForEachKindOfReply) {
    struct Case {
        std::optional<std::uint32_t> rtt;  // nullopt: no reply
        const char16_t* line;
    };
    // A round trip of 0 gives the "<10 ms" form, while 23 and 999 are printed as the exact number
    // after "time=".
    const Case cases[] = {{0, u"hk1:  time<10 ms"},
                          {23, u"hk1:  time=23 ms"},
                          {999, u"hk1:  time=999 ms"},
                          {std::nullopt, u"Request timed out."}};
    for (const auto& c : cases) {
        auto& main = shown();
        if (c.rtt) {
            icmp.answer("10.0.0.1", *c.rtt);
        } else {
            icmp.lose("10.0.0.1");
        }
        // Cleared so the count of seven covers only this click and not requests left over from
        // earlier cases.
        icmp.sent.clear();
        const auto start = loop.tick_count();
        main.cesu.click();
        EXPECT_EQ(main.form1().ListBox1.items(), std::vector<text>(7, c.line));
        ASSERT_EQ(icmp.sent.size(), 7u);
        EXPECT_EQ(icmp.sent[0].host, "10.0.0.1");
        EXPECT_EQ(icmp.sent[0].data_bytes, 32);
        EXPECT_EQ(icmp.sent[0].timeout_ms, 1000);
        // One request after another: a lost one waits its full second.
        if (!c.rtt) {
            // Seven lost requests of 1000 ms each, sent one after another, add up to at least 7000
            // virtual ticks.
            EXPECT_GE(loop.tick_count() - start, 7000u);
        }
        // cesu is enabled again once the series has ended.
        EXPECT_TRUE(main.cesu.enabled());
    }
}

// Languages 1 and 2 each pick a caption pair. N17 must place form1 exactly once, 300 to the right
// of and 20 below the main window.
TEST_F(SingleSpeedTestTest, WindowIsPlacedBesideTheMainWindowShownAndTextedByLanguage) {
    const std::tuple<std::int32_t, const char16_t*, const char16_t*> cases[] = {
        {1, u"速度测试", u"重新测试"}, {2, u"Test Speed", u"Retry Test"}};
    for (const auto& [lang, caption, button] : cases) {
        auto& main = shown(lang);
        toolkit.placements.clear();
        std::vector<bool> cesu_enabled;
        // Records the state of cesu at every change to the list, so the test can show it stays off
        // for all seven lines.
        main.form1().ListBox1.on_changed = [&](Control&) {
            cesu_enabled.push_back(main.cesu.enabled());
        };
        main.N17.click();
        ASSERT_EQ(toolkit.placements.size(), 1u);
        EXPECT_EQ(toolkit.placements[0].window, &main.form1());
        EXPECT_EQ(toolkit.placements[0].anchor, &main);
        EXPECT_EQ(toolkit.placements[0].dx, 300);
        EXPECT_EQ(toolkit.placements[0].dy, 20);
        EXPECT_TRUE(main.form1().visible());
        EXPECT_EQ(main.form1().caption(), caption);
        EXPECT_EQ(main.form1().Button1.caption(), button);
        // cesu is off while each line comes in.
        ASSERT_EQ(cesu_enabled.size(), 7u);
        EXPECT_EQ(cesu_enabled, std::vector<bool>(7, false));
        // Unhooked so that the lambda, which holds references to this iteration's locals, is not
        // called after they are gone.
        main.form1().ListBox1.on_changed = nullptr;
    }
}

// A second run through Button1 replaces the first run's seven lines instead of adding to them, so
// the list holds seven lines and not fourteen.
TEST_F(SingleSpeedTestTest, RetryEmptiesTheListAndRunsAgain) {
    auto& main = shown();
    main.cesu.click();
    ASSERT_EQ(main.form1().ListBox1.items().size(), 7u);
    icmp.answer("10.0.0.1", 5);
    main.form1().Button1.click();
    EXPECT_EQ(main.form1().ListBox1.items(), std::vector<text>(7, u"hk1:  time=5 ms"));
}

// Covers three early ends: a blank or placeholder choice, a name the catalogue does not have, and
// a host that does not resolve.
TEST_F(SingleSpeedTestTest, GuardsAndFailures) {
    auto& main = shown(2);
    // No line chosen: only the focus moves.
    for (const char16_t* line : {u"  ", u"请选择服务器"}) {
        main.IPAddrTxt.set_text(line);
        main.set_focus(nullptr);
        main.cesu.click();
        EXPECT_EQ(main.focused(), &main.IPAddrTxt);
        EXPECT_TRUE(icmp.sent.empty());
        EXPECT_FALSE(main.form1().visible());
    }
    // A line the catalogue does not have: the message, then a series that ends at once.
    main.IPAddrTxt.set_text(u"gone");
    main.cesu.click();
    EXPECT_EQ(messages(), std::vector<text>{u"Error occurred, please close the program to run"});
    EXPECT_TRUE(main.form1().visible());
    EXPECT_TRUE(main.form1().ListBox1.items().empty());
    EXPECT_TRUE(main.cesu.enabled());
    // A host that does not resolve ends the series after its first request.
    main.IPAddrTxt.set_item_index(1);
    icmp.unresolvable("10.0.0.2");
    icmp.sent.clear();
    main.cesu.click();
    // One request and not seven: the resolve failure stops the series at once and adds no line.
    EXPECT_EQ(icmp.sent.size(), 1u);
    EXPECT_TRUE(main.form1().ListBox1.items().empty());
}

// Calls ICMPReply directly while IPAddrTxt is empty. The message appears, and the line is still
// added, with nothing before the colon.
TEST_F(SingleSpeedTestTest, ReplyWithoutALineNameSaysSoAndStillAddsItsLine) {
    auto& main = shown(2);
    main.IPAddrTxt.set_text(u"");
    main.form1().ICMPReply({EchoOutcome::Reply, 23});
    EXPECT_EQ(messages(), std::vector<text>{u"The error occurred, please retry"});
    EXPECT_EQ(main.form1().ListBox1.items(), std::vector<text>{u":  time=23 ms"});
}

}  // namespace
}  // namespace qor::test
