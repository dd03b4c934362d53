/*
 * Keeps armed timers in a map ordered by due tick, then by arming sequence, with a reverse index
 * for direct unscheduling. The caller supplies the clock when a timer fires.
 */
#include "platform/support/timer_queue.h"

#include <algorithm>
#include <limits>

namespace qor {

TimerQueue::~TimerQueue() {
    // Clears each armed timer's link so none points at this queue after it is gone.
    for (auto& [key, timer] : queue_) {
        timer->loop_data = nullptr;
    }
}

void TimerQueue::schedule(Timer& timer, std::uint64_t due) {
    // Unscheduling first keeps at most one entry per timer in both maps.
    unschedule(timer);
    Key key{due, seq_++};
    queue_.emplace(key, &timer);
    index_[&timer] = key;
}

void TimerQueue::unschedule(Timer& timer) {
    auto it = index_.find(&timer);
    if (it == index_.end()) {
        return;
    }
    queue_.erase(it->second);
    index_.erase(it);
}

std::uint64_t TimerQueue::due_of(const Timer& timer) const {
    auto it = index_.find(&timer);
    return it == index_.end() ? std::numeric_limits<std::uint64_t>::max() : it->second.due;
}

std::uint64_t TimerQueue::next_due() const {
    return queue_.empty() ? std::numeric_limits<std::uint64_t>::max() : queue_.begin()->first.due;
}

bool TimerQueue::fire_one_due(
    std::uint64_t limit, const std::function<std::uint64_t(std::uint64_t due)>& now_at_firing) {
    if (queue_.empty()) {
        return false;
    }
    auto it = queue_.begin();
    if (it->first.due > limit) {
        return false;
    }
    Timer* timer = it->second;
    // The caller decides the clock at firing, for example by moving a virtual clock up to the due
    // tick.
    const std::uint64_t now = now_at_firing(it->first.due);
    // A zero interval is treated as 1: at now 100 the timer is next due at 101, so one limit
    // cannot fire it endlessly.
    schedule(*timer, now + static_cast<std::uint64_t>(std::max(1, timer->interval())));
    timer->fire();
    return true;
}

}  // namespace qor
