/*
 * Checks the simulated event loop that drives timers and posted work on a virtual tick clock.
 * advance moves the clock and fires due timers in order. wait_pumping lets other work run while a
 * handler waits, even re-entering the same timer. post queues work: process_pending runs one round
 * of it per pass, while run_until_idle and advance run it to the end. When the loop is
 * terminating, waits return at once.
 */
#include "sim/virtual_event_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wait_pumping.h"

namespace qor {
namespace {

TEST(VirtualEventLoop, TimersFireInOrderWhenTimeAdvances) {
    sim::VirtualEventLoop loop;
    std::vector<std::string> fired;
    // Timers due at the same instant fire in the order they were scheduled.
    Timer a(loop, 1000, [&] { fired.push_back("a@" + std::to_string(loop.tick_count())); });
    Timer b(loop, 1500, [&] { fired.push_back("b@" + std::to_string(loop.tick_count())); });
    a.set_enabled(true);
    b.set_enabled(true);
    loop.advance(3000);
    // At 3000 both timers are due, and b fires first because its next tick was scheduled at 1500,
    // before a's was scheduled at 2000.
    EXPECT_EQ(fired, (std::vector<std::string>{"a@1000", "b@1500", "a@2000", "b@3000", "a@3000"}));
}

TEST(VirtualEventLoop, DisabledTimerNeverFiresAndReenableRestartsCountdown) {
    sim::VirtualEventLoop loop;
    int ticks = 0;
    Timer t(loop, 1000, [&] { ++ticks; });
    // The timer is not enabled yet, so five seconds pass with no tick.
    loop.advance(5000);
    EXPECT_EQ(ticks, 0);
    t.set_enabled(true);
    loop.advance(900);
    t.set_enabled(false);
    // Turning the timer off and on at 900 restarts its countdown, so the tick comes 1000 after
    // that point and not 1000 after the first enable.
    t.set_enabled(true);
    loop.advance(900);
    EXPECT_EQ(ticks, 0);
    loop.advance(100);
    EXPECT_EQ(ticks, 1);
}

TEST(VirtualEventLoop, WaitPumpingInsideAHandlerLetsOtherTimersFire) {
    sim::VirtualEventLoop loop;
    std::vector<std::string> fired;
    Timer other(loop, 1000, [&] { fired.push_back("other@" + std::to_string(loop.tick_count())); });
    Timer waiter(loop, 500, [&] {
        fired.push_back("wait-start@" + std::to_string(loop.tick_count()));
        // Disabled first so that waiter does not fire again during its own wait.
        waiter.set_enabled(false);
        wait_pumping(loop, 2000);
        fired.push_back("wait-end@" + std::to_string(loop.tick_count()));
    });
    other.set_enabled(true);
    waiter.set_enabled(true);
    // waiter fires at 500 and waits until 2500; meanwhile other fires at 1000 and 2000, and the
    // clock ends at 2600.
    loop.advance(2600);
    EXPECT_EQ(fired, (std::vector<std::string>{"wait-start@500", "other@1000", "other@2000",
                                               "wait-end@2500"}));
    EXPECT_EQ(loop.tick_count(), 2600u);
}

TEST(VirtualEventLoop, SameTimerFiresReentrantlyWhileItsHandlerWaits) {
    sim::VirtualEventLoop loop;
    int depth = 0;
    int max_depth = 0;
    int calls = 0;
    Timer t(loop, 1000, [&] {
        ++calls;
        ++depth;
        max_depth = std::max(max_depth, depth);
        // Only the first call waits. The second call fires at 2000, inside that wait, which makes
        // the depth 2.
        if (calls == 1) {
            wait_pumping(loop, 1500);
        }
        --depth;
    });
    t.set_enabled(true);
    loop.advance(1000);
    EXPECT_EQ(max_depth, 2);
}

TEST(VirtualEventLoop, PostedWorkRunsAndTerminatingEndsWaits) {
    sim::VirtualEventLoop loop;
    int ran = 0;
    loop.post([&] { ++ran; });
    loop.run_until_idle();
    EXPECT_EQ(ran, 1);
    loop.set_terminating(true);
    // With terminating set, the wait returns at once and the clock stays at 0.
    wait_pumping(loop, 10000);
    EXPECT_EQ(loop.tick_count(), 0u);
}

// A chain of posted work: each link posts the next. process_pending() runs one round, as the
// window thread does; the test controls run chains to the end before the clock moves on.
struct PostedChainCase {
    const char* pump;
    std::function<void(sim::VirtualEventLoop&)> run;
    std::vector<std::string> ran;
};

TEST(VirtualEventLoop, PostedChainsRunOneRoundPerPassAndToTheEndUnderTestControls) {
    const std::vector<PostedChainCase> cases = {
        {"process_pending", [](auto& loop) { loop.process_pending(); }, {"1@0"}},
        {"run_until_idle", [](auto& loop) { loop.run_until_idle(); }, {"1@0", "2@0", "3@0"}},
        {"advance", [](auto& loop) { loop.advance(500); }, {"1@0", "2@0", "3@0"}},
    };
    for (const auto& c : cases) {
        sim::VirtualEventLoop loop;
        std::vector<std::string> ran;
        std::function<void(int)> link = [&](int n) {
            ran.push_back(std::to_string(n) + "@" + std::to_string(loop.tick_count()));
            if (n < 3) {
                // Captures link by reference; it stays alive because run_until_idle finishes the
                // chain before the iteration ends.
                loop.post([&link, n] { link(n + 1); });
            }
        };
        loop.post([&] { link(1); });
        c.run(loop);
        EXPECT_EQ(ran, c.ran) << c.pump;
        // Runs whatever the pump under test left behind, so all three links have run in every
        // case.
        loop.run_until_idle();
        EXPECT_EQ(ran.size(), 3u) << c.pump;
    }
}

TEST(VirtualEventLoop, HandlerThatKeepsPostingDoesNotHoldUpTimersDueNow) {
    sim::VirtualEventLoop loop;
    int posted_runs = 0;
    std::function<void()> again = [&] {
        ++posted_runs;
        loop.post(again);
    };
    int ticks = 0;
    Timer t(loop, 1000, [&] { ++ticks; });
    t.set_enabled(true);
    // Makes the timer due without firing it.
    loop.move_clock_only(1000);
    loop.post(again);
    // The pass ends after the round that follows the timer, even though that round has already
    // posted another run of again.
    loop.process_pending();
    EXPECT_EQ(ticks, 1);
    // One round before the timer and one after it.
    EXPECT_EQ(posted_runs, 2);
}

TEST(VirtualEventLoop, WaitWithoutTimersMovesTheClockToTheDeadline) {
    sim::VirtualEventLoop loop;
    // With no timers at all, the wait moves the clock straight to its deadline.
    wait_pumping(loop, 12000);
    EXPECT_EQ(loop.tick_count(), 12000u);
}

}  // namespace
}  // namespace qor
