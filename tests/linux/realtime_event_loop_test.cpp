#include "platform/linux/realtime_event_loop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/wait_pumping.h"

// These run on the real clock, so they only check order and lower bounds (a timer never fires
// early, a wait never ends before its time); upper bounds are generous enough for a busy machine.
namespace qor {
namespace {

using linux_impl::RealtimeEventLoop;

constexpr std::uint64_t kFarMs = 20000;

TEST(RealtimeEventLoop, TimersFireInDueOrderAndNeverEarly) {
    RealtimeEventLoop loop;
    std::vector<std::string> fired;
    const std::uint64_t start = loop.tick_count();
    std::uint64_t a_at = 0;
    std::uint64_t b_at = 0;
    Timer b(loop, 60, [&] {
        fired.push_back("b");
        b_at = loop.tick_count();
        b.set_enabled(false);
    });
    Timer a(loop, 20, [&] {
        fired.push_back("a");
        a_at = loop.tick_count();
        a.set_enabled(false);
    });
    b.set_enabled(true);
    a.set_enabled(true);
    loop.run_until([&] { return fired.size() == 2 || loop.tick_count() - start > kFarMs; });
    ASSERT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_GE(a_at - start, 20u);
    EXPECT_GE(b_at - start, 60u);
}

TEST(RealtimeEventLoop, DisabledOrDestroyedTimerDoesNotFire) {
    RealtimeEventLoop loop;
    int ticks = 0;
    Timer disabled(loop, 10, [&] { ++ticks; });
    disabled.set_enabled(true);
    disabled.set_enabled(false);
    {
        Timer destroyed(loop, 10, [&] { ++ticks; });
        destroyed.set_enabled(true);
    }
    wait_pumping(loop, 50);
    EXPECT_EQ(ticks, 0);
}

TEST(RealtimeEventLoop, PostFromAnotherThreadWakesAWaitAndRunsOnTheLoopThread) {
    RealtimeEventLoop loop;
    std::thread::id ran_on;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.post([&] { ran_on = std::this_thread::get_id(); });
    });
    const std::uint64_t start = loop.tick_count();
    loop.wait_for_events(start + kFarMs);
    const std::uint64_t woke = loop.tick_count();
    worker.join();
    EXPECT_LT(woke - start, kFarMs / 2) << "the post did not wake the wait";
    loop.process_pending();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(RealtimeEventLoop, HandlerThatKeepsPostingGetsOneRunPerPass) {
    RealtimeEventLoop loop;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        loop.post(again);
    };
    loop.post(again);
    for (int pass = 1; pass <= 3; ++pass) {
        loop.process_pending();
        EXPECT_EQ(runs, pass);
    }
    // The work it left behind ends a wait at once.
    const std::uint64_t start = loop.tick_count();
    loop.wait_for_events(start + kFarMs);
    EXPECT_LT(loop.tick_count() - start, kFarMs / 2);
}

TEST(RealtimeEventLoop, WaitPumpingReturnsAfterItsTimeWithTimersRunningMeanwhile) {
    RealtimeEventLoop loop;
    int ticks = 0;
    Timer t(loop, 10, [&] { ++ticks; });
    t.set_enabled(true);
    const std::uint64_t start = loop.tick_count();
    wait_pumping(loop, 80);
    EXPECT_GE(loop.tick_count() - start, 80u);
    EXPECT_GE(ticks, 1);
}

TEST(RealtimeEventLoop, RunUntilWithADeadlineEndsThereWhenNothingIsArmedOrPosted) {
    RealtimeEventLoop loop;
    // Nothing will ever wake the wait: without the deadline this would sleep for a day.
    const std::uint64_t start = loop.tick_count();
    EXPECT_FALSE(loop.run_until([] { return false; }, start + 40));
    EXPECT_GE(loop.tick_count() - start, 40u);
    EXPECT_LT(loop.tick_count() - start, kFarMs / 2);

    // A done() that turns true through posted work ends it long before the deadline.
    bool ran = false;
    std::thread poster([&] { loop.post([&] { ran = true; }); });
    EXPECT_TRUE(loop.run_until([&] { return ran; }, loop.tick_count() + kFarMs));
    poster.join();
}

TEST(RealtimeEventLoop, QuitFromAnotherThreadEndsALongWaitPumping) {
    RealtimeEventLoop loop;
    std::thread quitter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.request_quit();
    });
    const std::uint64_t start = loop.tick_count();
    wait_pumping(loop, kFarMs);
    quitter.join();
    EXPECT_TRUE(loop.terminating());
    EXPECT_LT(loop.tick_count() - start, kFarMs / 2);
}

// A closed terminal (SIGHUP) must end a dial in order as well, not leave its changes behind.
TEST(RealtimeEventLoop, EachTerminationSignalBecomesAQuitRequest) {
    // Each signal goes to a child of its own, as to a program that starts its loop first: a
    // thread some earlier test left in this program (a library's worker) has the signals open and
    // would take a process-directed one with its default action.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RealtimeEventLoop loop;
            loop.quit_on_signals();
            const std::uint64_t start = loop.tick_count();
            kill(getpid(), signal_number);
            loop.run_until([&] { return loop.tick_count() - start > kFarMs; });
            _exit(loop.terminating() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the loop was not asked to quit";
    }
}

}  // namespace
}  // namespace qor
