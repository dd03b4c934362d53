#include "platform/support/posted_work.h"

#include <utility>

namespace qor {

void PostedWork::post(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({next_seq_++, std::move(fn)});
    }
    posted_.notify_all();
}

std::size_t PostedWork::run_pending() {
    std::uint64_t end = 0;
    {
        std::lock_guard lock(mutex_);
        end = next_seq_;
    }
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            // One item at a time and never under the lock: handlers post and pump themselves.
            std::lock_guard lock(mutex_);
            if (queue_.empty() || queue_.front().seq >= end) {
                return ran;
            }
            fn = std::move(queue_.front().fn);
            queue_.pop_front();
        }
        fn();
        ++ran;
    }
}

bool PostedWork::empty() const {
    std::lock_guard lock(mutex_);
    return queue_.empty();
}

bool PostedWork::wait_for_work(std::chrono::milliseconds timeout,
                               const std::function<bool()>& interrupted) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout,
                            [&] { return !queue_.empty() || (interrupted && interrupted()); });
}

void PostedWork::wake_waiters() {
    {
        // Taking the lock orders the caller's change before a waiter's next check: a waiter is
        // either before its check (and sees the change) or asleep (and gets the notification).
        std::lock_guard lock(mutex_);
    }
    posted_.notify_all();
}

}  // namespace qor
