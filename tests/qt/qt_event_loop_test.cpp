/*
 * Exercises QtEventLoop through post, wait_for_events, process_pending, tick_count and quit, and
 * through Timer objects bound to it, with wait_pumping driving the waits. Each test makes its own
 * loop on the test thread. The long timeouts are bounds, not expectations: the tests check that
 * the awaited work ended the wait well before them.
 */
#include "platform/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/wait_pumping.h"
#include "qt_test_environment.h"

namespace qor::qt {
namespace {

TEST(QtEventLoop, WorkPostedFromAnotherThreadRunsOnTheWindowThreadAndEndsTheWait) {
    QtEventLoop loop;
    const auto window_thread = std::this_thread::get_id();
    std::thread::id ran_on;
    // The worker only posts and is joined before any pumping, so the call can run only when this
    // thread processes the loop's pending work.
    std::thread worker([&] { loop.post([&] { ran_on = std::this_thread::get_id(); }); });
    worker.join();
    const auto deadline = loop.tick_count() + 5000;
    // ran_on stays default-constructed until the posted call runs; the 5000-tick deadline stops
    // the loop if it never does.
    while (ran_on == std::thread::id{} && loop.tick_count() < deadline) {
        loop.wait_for_events(deadline);
        loop.process_pending();
    }
    EXPECT_EQ(ran_on, window_thread);
    // The posted call woke the wait; it did not sit out the whole five seconds.
    EXPECT_LT(loop.tick_count(), deadline);
}

TEST(QtEventLoop, EnabledTimersTickWhileWaitingAndDisabledOnesDoNot) {
    QtEventLoop loop;
    bool fast_ticked = false;
    bool disabled_ticked = false;
    Timer fast(loop, 5, [&] { fast_ticked = true; });
    Timer disabled(loop, 5, [&] { disabled_ticked = true; });
    fast.set_enabled(true);
    disabled.set_enabled(true);
    // Enabling and then disabling checks that set_enabled(false) stops a timer that was already
    // started, not just one that never started.
    disabled.set_enabled(false);
    wait_pumping(loop, 100);
    EXPECT_TRUE(fast_ticked);
    EXPECT_FALSE(disabled_ticked);
}

TEST(QtEventLoop, ATimerMayDestroyItselfFromItsOwnTick) {
    QtEventLoop loop;
    auto timer = std::make_unique<Timer>(loop, 1);
    bool ticked = false;
    timer->set_on_tick([&] {
        ticked = true;
        // Resetting the unique_ptr destroys the Timer while its own tick handler is still running;
        // the test checks that the loop copes with the timer being gone.
        timer.reset();
    });
    timer->set_enabled(true);
    wait_pumping(loop, 50);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(timer, nullptr);
}

TEST(QtEventLoop, QuitEndsWaitsEarly) {
    QtEventLoop loop;
    EXPECT_FALSE(loop.terminating());
    loop.post([&] { loop.quit(); });
    const auto start = loop.tick_count();
    // quit is posted rather than called, so the pumping itself must deliver it; a 10000 wait that
    // ends in under 5000 ticks shows that quit cut it short.
    wait_pumping(loop, 10000);
    EXPECT_TRUE(loop.terminating());
    EXPECT_LT(loop.tick_count() - start, 5000u);
}

}  // namespace
}  // namespace qor::qt
