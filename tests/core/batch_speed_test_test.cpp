// The batch speed test on the virtual clock with the simulated echo: pacing, the echo settings,
// the delays and failure words, the pool's workers, pausing, closing and the remembered delays.

#include "catalogue/batch_speed_test.h"

#include "model_fixture.h"

namespace qor::test {
namespace {

// Fixture for the batch speed test. Its helpers look up tree rows by name and reach the speed-test
// subsystem and the simulated echo.
class BatchSpeedTestTest : public ModelTest {
protected:
    // Scans the tree rows for the name and returns the delay text shown; "(missing)" when no row
    // has that name.
    text delay_of(const char16_t* name) const {
        for (const auto& n : app->frmmain()->vt1.nodes()) {
            if (app->frmmain()->vt1.name(n) == name) {
                return app->frmmain()->vt1.delay(n);
            }
        }
        return u"(missing)";
    }
    // Returns the row's loss count, or -1 when no row has that name.
    std::int32_t lost_of(const char16_t* name) const {
        for (const auto& n : app->frmmain()->vt1.nodes()) {
            if (app->frmmain()->vt1.name(n) == name) {
                return n.losttimes;
            }
        }
        return -1;
    }
    const BatchSpeedTest& speed_test() const { return *app->frmmain()->subsystems.speed_test; }
    // Alias for the host's simulated echo. answer sets a round trip in milliseconds, lose makes a
    // host never reply, and sent records each echo with its settings.
    sim::SimIcmpEcho& icmp = host.icmp;
};

TEST_F(BatchSpeedTestTest, StartPingsOneLineEvery50MsWithTheEchoSettingsAndFillsDelaysAsTheyCome) {
    auto& main = shown();
    icmp.answer("10.0.0.1", 23);
    icmp.answer("10.0.0.2", 10);
    icmp.answer("10.0.0.3", 0);
    // Starting flips the caption to the pause text, sets batch_testing, enables Timer1 and sorts
    // by column 1, ascending.
    main.btn_speed.click();
    EXPECT_EQ(main.btn_speed.caption(), u"暂停测速");
    EXPECT_TRUE(app->batch_testing);
    EXPECT_TRUE(main.Timer1.enabled());
    EXPECT_EQ(main.vt1.sort_column(), 1);
    EXPECT_EQ(main.vt1.sort_direction(), SortDirection::Ascending);

    // The first echo leaves at 50 ms, not at once: at 49 ms nothing has been sent.
    loop.advance(49);
    EXPECT_TRUE(icmp.sent.empty());
    loop.advance(1);
    ASSERT_EQ(icmp.sent.size(), 1u);
    EXPECT_EQ(icmp.sent[0].host, "10.0.0.1");
    EXPECT_EQ(icmp.sent[0].data_bytes, 56);
    EXPECT_EQ(icmp.sent[0].ttl, 64);
    EXPECT_EQ(icmp.sent[0].timeout_ms, 4000);
    // At 100 ms and 150 ms the next two lines follow, in tree order.
    loop.advance(100);
    ASSERT_EQ(icmp.sent.size(), 3u);
    EXPECT_EQ(icmp.sent[1].host, "10.0.0.2");
    EXPECT_EQ(icmp.sent[2].host, "10.0.0.3");

    // Each result shows at once, before any re-sort: trunc(23 x 0.9) = 20, 10 -> 9, 0 -> 0.
    loop.advance(10);
    EXPECT_EQ(delay_of(u"hk1"), u"20");
    EXPECT_EQ(delay_of(u"hk2"), u"9");
    EXPECT_EQ(delay_of(u"sg1"), u"0");
    EXPECT_EQ(tree_names(), (std::vector<text>{u"hk1", u"hk2", u"sg1"}));
    // The label shows pass 1 with all three of the three lines done.
    EXPECT_EQ(main.datalabel.caption(), u"测速第1轮：3/3条线路");
    EXPECT_EQ(speed_test().lines_done_in_pass(), 3);

    // The end of the pass re-sorts by delay, fastest first, and the next pass begins.
    loop.advance(50);
    // Sorted by delay: sg1 (0), then hk2 (9), then hk1 (20).
    EXPECT_EQ(tree_names(), (std::vector<text>{u"sg1", u"hk2", u"hk1"}));
    EXPECT_EQ(speed_test().pass(), 2);
    EXPECT_EQ(speed_test().lines_done_in_pass(), 1);  // sg1 answers at once
    // The fourth echo, at 210 ms, goes to sg1, now the first row.
    EXPECT_EQ(icmp.sent.size(), 4u);
    EXPECT_EQ(icmp.sent[3].host, "10.0.0.3");
}

TEST_F(BatchSpeedTestTest, DelayIsNineTenthsOfTheRoundTripCutTowardZero) {
    const std::pair<std::uint32_t, const char16_t*> cases[] = {
        {0, u"0"}, {1, u"0"}, {2, u"1"}, {10, u"9"}, {11, u"9"}, {999, u"899"}, {4000, u"3600"}};
    // The echo leaves at 50 ms and its answer comes rtt later, so 51 + rtt is just past it. For
    // example 999 gives trunc(899.1) = 899, and a full 4000 ms is still an answer: 3600.
    for (const auto& [rtt, want] : cases) {
        SCOPED_TRACE(rtt);
        auto& main = shown();
        icmp.answer("10.0.0.1", rtt);
        main.btn_speed.click();
        loop.advance(51 + rtt);
        EXPECT_EQ(delay_of(u"hk1"), want);
        EXPECT_EQ(lost_of(u"hk1"), 0);
        // The second click pauses, so the next case starts a fresh batch.
        main.btn_speed.click();
    }
}

TEST_F(BatchSpeedTestTest, NoReplyShowsTheFailureWordOfTheLanguageAndCountsEveryLoss) {
    const std::pair<std::int32_t, const char16_t*> cases[] = {
        {1, u"禁ping"}, {2, u"Unknown"}, {3, u"禁ping"}};
    for (const auto& [lang, word] : cases) {
        SCOPED_TRACE(lang);
        auto& main = shown(lang);
        icmp.lose("10.0.0.2");
        main.btn_speed.click();
        // hk2's echo left at 100 ms and waits 4000 ms. One millisecond before the timeout the row
        // still shows "NA".
        loop.advance(100 + 3999);
        EXPECT_EQ(delay_of(u"hk2"), u"NA");
        loop.advance(1);
        // Languages 1 and 3 show the same failure word; language 2 shows "Unknown".
        EXPECT_EQ(delay_of(u"hk2"), word);
        EXPECT_EQ(lost_of(u"hk2"), 1);
        // One loss per pass: the end of the first pass sorted hk2 last, so its second echo
        // left 200 ms after its first.
        loop.advance(199);
        EXPECT_EQ(lost_of(u"hk2"), 1);
        loop.advance(1);
        EXPECT_EQ(lost_of(u"hk2"), 2);
        EXPECT_EQ(lost_of(u"hk1"), 0);
        // Failure words sort after every measured delay.
        loop.advance(2000);
        EXPECT_EQ(tree_names().back(), u"hk2");
        main.btn_speed.click();
    }
}

TEST_F(BatchSpeedTestTest, AnEchoThatCannotBeSentKeepsThePreviousDelay) {
    auto& main = shown();
    icmp.answer("10.0.0.1", 30);
    main.btn_speed.click();
    loop.advance(100);
    ASSERT_EQ(delay_of(u"hk1"), u"27");
    icmp.unresolvable("10.0.0.1");
    loop.advance(150);
    // Echoes are still sent to the host that cannot be resolved (five by 250 ms), but no delay is
    // written and no loss is counted. 30 ms gave 27.
    EXPECT_EQ(icmp.sent.size(), 5u);
    EXPECT_EQ(delay_of(u"hk1"), u"27");
    EXPECT_EQ(lost_of(u"hk1"), 0);
}

TEST_F(BatchSpeedTestTest, PoolGrowsWithTheQueueAndShrinksWhenIdleWithinTenToForty) {
    auto& main = shown();
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        icmp.lose(ip);
    }
    main.btn_speed.click();
    // The pool starts with ten workers.
    EXPECT_EQ(speed_test().tp1().workers(), 10);
    // Every echo waits 4 s while 20 a second are queued: ten workers are soon all busy.
    loop.advance(1999);
    EXPECT_EQ(speed_test().tp1().workers(), 10);
    EXPECT_EQ(icmp.in_flight(), 10u);
    // By 1999 ms, 39 lines have been queued, one every 50 ms: ten are in flight and 29 wait.
    ASSERT_EQ(speed_test().tp1().waiting(), 29u);
    loop.advance(1);  // Timer1 first, then the 40th line
    EXPECT_EQ(speed_test().tp1().workers(), 39);
    EXPECT_EQ(icmp.in_flight(), 39u);
    EXPECT_EQ(main.lbl_info.caption(), u"0/39");
    // Twice the demand two seconds later: the ceiling holds.
    loop.advance(2000);
    // Forty workers is the ceiling, even with work still waiting.
    EXPECT_EQ(speed_test().tp1().workers(), 40);
    EXPECT_GT(speed_test().tp1().waiting(), 0u);
    loop.advance(4000);
    EXPECT_EQ(speed_test().tp1().workers(), 40);
    EXPECT_EQ(icmp.max_in_flight, 40u);

    // The lines answer at once from now on: the backlog drains and the pool falls back to ten.
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        icmp.answer(ip, 1);
    }
    // Once every host answers in 1 ms, the backlog empties and the pool shrinks back to ten.
    loop.advance(20000);
    EXPECT_EQ(speed_test().tp1().waiting(), 0u);
    EXPECT_EQ(speed_test().tp1().workers(), 10);
    EXPECT_EQ(icmp.max_in_flight, 40u);
    EXPECT_EQ(delay_of(u"hk1"), u"0");
}

TEST_F(BatchSpeedTestTest, PauseStopsNewEchoesDropsLateResultsAndRestoresTheCaption) {
    for (const std::int32_t lang : {1, 2}) {
        SCOPED_TRACE(lang);
        auto& main = shown(lang);
        icmp.answer("10.0.0.2", 100);
        main.btn_speed.click();
        // At 120 ms two echoes have gone. hk2's answer, due at 200 ms, comes after the pause.
        loop.advance(120);
        ASSERT_EQ(icmp.sent.size(), 2u);
        main.btn_speed.click();
        EXPECT_EQ(main.btn_speed.caption(), lang == 2 ? u"Bat Speed" : u"批量测速");
        EXPECT_FALSE(app->batch_testing);
        EXPECT_FALSE(main.Timer1.enabled());
        EXPECT_EQ(main.datalabel.caption(), u"");
        loop.advance(3000);
        EXPECT_EQ(icmp.sent.size(), 2u);
        EXPECT_FALSE(speed_test().pass_running());
        // After the pause the info label shows "PNA/PNA".
        EXPECT_EQ(main.lbl_info.caption(), u"PNA/PNA");
        // hk2's reply came after the pause: it writes nothing.
        EXPECT_EQ(delay_of(u"hk2"), u"NA");
        // Results written before the pause stay.
        EXPECT_NE(delay_of(u"hk1"), u"NA");
        icmp.sent.clear();
    }
}

TEST_F(BatchSpeedTestTest, PauseAndStartAtOnceKeepsOnePassRunning) {
    auto& main = shown();
    main.btn_speed.click();
    loop.advance(60);
    main.btn_speed.click();
    main.btn_speed.click();
    // Pausing and starting at once does not begin a new pass.
    EXPECT_EQ(speed_test().pass(), 1);
    loop.advance(490);
    // One line every 50 ms, never two loops at once: 11 in 550 ms.
    EXPECT_EQ(icmp.sent.size(), 11u);
    EXPECT_TRUE(speed_test().pass_running());
}

TEST_F(BatchSpeedTestTest, EmptyLineBoxOnlyFocusesIt) {
    auto& main = shown();
    main.btn_speed.click();
    main.IPAddrTxt.set_text(u"  ");
    main.btn_speed.click();  // a pause with an empty box does nothing either
    // With a blank line box the click only focuses it, and the running batch and its caption are
    // untouched.
    EXPECT_EQ(main.focused(), &main.IPAddrTxt);
    EXPECT_TRUE(app->batch_testing);
    EXPECT_EQ(main.btn_speed.caption(), u"暂停测速");
}

TEST_F(BatchSpeedTestTest, AreaChangeRefusedWhileRunningAndDelaysRememberedAcrossAreas) {
    auto& main = shown();
    icmp.answer("10.0.0.1", 50);
    icmp.lose("10.0.0.2");
    main.btn_speed.click();
    // By 4200 ms hk1 has measured 45 (50 × 0.9) and hk2 has timed out at least once.
    loop.advance(4200);
    main.AreaTxt2.user_select(1);
    // Changing area while the test runs is refused with a message, and the tree keeps its three
    // rows.
    EXPECT_EQ(messages(), std::vector<text>{u"请先关闭测速"});
    EXPECT_EQ(tree_names().size(), 3u);

    main.btn_speed.click();
    const text hk1 = delay_of(u"hk1");
    const std::int32_t hk2_lost = lost_of(u"hk2");
    ASSERT_EQ(hk1, u"45");
    ASSERT_GT(hk2_lost, 0);
    // After pausing, area 1 shows fresh "NA" rows. Coming back to area 0 brings back hk1's delay,
    // hk2's failure word and its loss count.
    main.AreaTxt2.user_select(1);
    EXPECT_EQ(delay_of(u"de1"), u"NA");
    main.AreaTxt2.user_select(0);
    EXPECT_EQ(delay_of(u"hk1"), hk1);
    EXPECT_EQ(delay_of(u"hk2"), u"禁ping");
    EXPECT_EQ(lost_of(u"hk2"), hk2_lost);
}

TEST_F(BatchSpeedTestTest, CloseDuringABatchEndsIt) {
    auto& main = shown();
    main.btn_speed.click();
    loop.advance(120);
    const auto sent = icmp.sent.size();
    main.close();
    // Closing exits the application and stops the batch; no echo goes out in the next 5 s.
    EXPECT_TRUE(app->exited());
    EXPECT_FALSE(app->batch_testing);
    EXPECT_FALSE(speed_test().pass_running());
    EXPECT_FALSE(main.Timer1.enabled());
    loop.advance(5000);
    EXPECT_EQ(icmp.sent.size(), sent);
}

TEST_F(BatchSpeedTestTest, WithoutIcmpTheUserIsToldWhyAndNothingStarts) {
    auto& main = shown(2);
    icmp.make_unavailable("no socket");
    main.btn_speed.click();
    ASSERT_EQ(messages().size(), 1u);
    // In English the refusal mentions ping_group_range, and nothing starts: no flag, no timer, no
    // echo and no pause caption.
    EXPECT_NE(messages()[0].find(u"ping_group_range"), text::npos);
    EXPECT_FALSE(app->batch_testing);
    EXPECT_FALSE(main.Timer1.enabled());
    EXPECT_NE(main.btn_speed.caption(), u"Pause Speed");
    loop.advance(1000);
    EXPECT_TRUE(icmp.sent.empty());
}

TEST_F(BatchSpeedTestTest, EmptyTreeMakesAPassEvery50MsWithoutEchoes) {
    auto& main = shown();
    main.linenametxt.set_text(u"nothing");
    // The name search leaves the tree with no rows.
    main.linenamesearchClick();
    ASSERT_TRUE(main.vt1.empty());
    main.btn_speed.click();
    loop.advance(1000);
    EXPECT_TRUE(icmp.sent.empty());
    // A pass still ends every 50 ms with nothing to ping: after 1000 ms, twenty passes have ended
    // and the count reads 21.
    EXPECT_EQ(speed_test().pass(), 21);
}

}  // namespace
}  // namespace qor::test
