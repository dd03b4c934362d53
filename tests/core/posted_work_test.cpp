#include "platform/support/posted_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qor {
namespace {

// Long enough that a lost wake-up shows as a test time-out rather than a pass.
constexpr std::chrono::milliseconds kForever{std::chrono::hours(1)};

TEST(PostedWork, RunsWorkOnceInPostOrder) {
    PostedWork work;
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) {
        work.post([&ran, i] { ran.push_back(i); });
    }
    work.post({});  // nothing to run: dropped, not thrown on the loop's thread
    EXPECT_FALSE(work.empty());
    EXPECT_EQ(work.run_pending(), 5u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(work.empty());
    EXPECT_EQ(work.run_pending(), 0u);
    EXPECT_EQ(ran.size(), 5u);
}

TEST(PostedWork, WorkPostedDuringARoundWaitsForTheNextRound) {
    PostedWork work;
    std::vector<std::string> ran;
    work.post([&] {
        ran.push_back("first");
        work.post([&] { ran.push_back("posted by first"); });
    });
    work.post([&] { ran.push_back("second"); });
    EXPECT_EQ(work.run_pending(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(work.run_pending(), 1u);
    EXPECT_EQ(ran.back(), "posted by first");
}

TEST(PostedWork, HandlerThatKeepsRepostingRunsOncePerRound) {
    PostedWork work;
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        work.post(again);
    };
    work.post(again);
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(work.run_pending(), 1u);
        EXPECT_EQ(runs, round);
    }
}

TEST(PostedWork, HandlerThatPumpsAgainKeepsTheRestOfTheRoundInOrder) {
    PostedWork work;
    std::vector<std::string> ran;
    work.post([&] {
        ran.push_back("a begins");
        work.post([&] { ran.push_back("posted by a"); });
        work.run_pending();  // a handler waiting on the window thread pumps the loop
        ran.push_back("a ends");
    });
    work.post([&] { ran.push_back("b"); });
    work.post([&] { ran.push_back("c"); });
    work.run_pending();
    EXPECT_EQ(ran, (std::vector<std::string>{"a begins", "b", "c", "posted by a", "a ends"}));
    EXPECT_TRUE(work.empty());
}

TEST(PostedWork, WorkBehindAThrowingHandlerStaysQueued) {
    PostedWork work;
    std::vector<int> ran;
    work.post([&] { ran.push_back(1); });
    work.post([] { throw std::runtime_error("handler failed"); });
    work.post([&] { ran.push_back(3); });
    EXPECT_THROW(work.run_pending(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(work.run_pending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(PostedWork, WorkPostedFromSeveralThreadsRunsExactlyOnceInEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    PostedWork work;
    // Touched only on this thread, by the work itself.
    std::vector<std::vector<int>> ran(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&work, &ran, t] {
            for (int i = 0; i < kPerThread; ++i) {
                work.post([&ran, t, i] { ran[t].push_back(i); });
            }
        });
    }
    // Run rounds while the threads are still posting, as a loop would.
    std::size_t total = 0;
    while (total < std::size_t{kThreads} * kPerThread) {
        work.wait_for_work(kForever);
        total += work.run_pending();
    }
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(work.run_pending(), 0u);
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) {
        expected[i] = i;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(ran[t], expected) << "thread " << t;
    }
}

TEST(PostedWork, WaitReturnsAtOnceWhenWorkIsWaitingAndTimesOutWhenNoneIs) {
    PostedWork work;
    EXPECT_FALSE(work.wait_for_work(std::chrono::milliseconds(0)));
    EXPECT_FALSE(work.wait_for_work(std::chrono::milliseconds(0), [] { return false; }));
    EXPECT_TRUE(work.wait_for_work(std::chrono::milliseconds(0), [] { return true; }));
    work.post([] {});
    EXPECT_TRUE(work.wait_for_work(kForever));
}

// The waiter's first "anything to do?" check releases the other thread, which then needs the
// queue's lock: its change lands only once the waiter is asleep, so only a wake-up can end the
// wait.
class PostedWorkWakeUp : public ::testing::Test {
protected:
    bool wait_while(std::function<void()> act, const std::function<bool()>& interrupted = {}) {
        std::promise<void> checked;
        bool released = false;
        std::thread other([&, future = checked.get_future()] {
            future.wait();
            act();
        });
        const bool woken = work_.wait_for_work(kForever, [&] {
            // Read before the release, so the first check always sees the state before the act.
            const bool stop = interrupted && interrupted();
            if (!released) {
                released = true;
                checked.set_value();
            }
            return stop;
        });
        other.join();
        return woken;
    }

    PostedWork work_;
};

TEST_F(PostedWorkWakeUp, PostFromAnotherThreadWakesTheWait) {
    EXPECT_TRUE(wait_while([&] { work_.post([] {}); }));
    EXPECT_FALSE(work_.empty());
}

TEST_F(PostedWorkWakeUp, WakeWaitersEndsTheWaitOnceTheConditionHolds) {
    std::atomic<bool> quitting{false};
    EXPECT_TRUE(wait_while(
        [&] {
            quitting = true;
            work_.wake_waiters();
        },
        [&] { return quitting.load(); }));
    EXPECT_TRUE(work_.empty());
}

}  // namespace
}  // namespace qor
