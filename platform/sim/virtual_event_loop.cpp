/*
 * A simulated event loop whose clock is a number of milliseconds moved only by these methods,
 * never by real time. Posted work sits in a mutex-guarded queue; timers sit in a map ordered by
 * due tick and arming sequence, with a reverse index from each timer to its key. process_pending
 * fires what is due at the current instant, advance steps the clock to each due timer up to a
 * target, and wait_for_events jumps the clock forward when nothing is posted.
 */
#include "platform/sim/virtual_event_loop.h"

#include <algorithm>
#include <limits>

namespace qor::sim {

VirtualEventLoop::VirtualEventLoop(std::int64_t wall_start_ms) : wall_start_ms_(wall_start_ms) {}

// Clears each still-armed timer's link to this loop so that timer does not point at a loop that is
// gone.
VirtualEventLoop::~VirtualEventLoop() {
    for (auto& [key, timer] : queue_) {
        timer->loop_data = nullptr;
    }
}

void VirtualEventLoop::post(std::function<void()> fn) {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(fn));
}

// Keeps going until the queue is empty, including work posted by the handlers it runs. The lock is
// released before each handler runs, so handlers may post.
bool VirtualEventLoop::run_posted() {
    bool ran = false;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(posted_mutex_);
            if (posted_.empty()) {
                return ran;
            }
            fn = std::move(posted_.front());
            posted_.pop_front();
        }
        fn();
        ran = true;
    }
}

void VirtualEventLoop::schedule(Timer& timer, std::uint64_t due) {
    // Unscheduling first keeps at most one entry per timer; seq_ makes timers due at the same tick
    // fire in arming order.
    unschedule(timer);
    Key key{due, seq_++};
    queue_.emplace(key, &timer);
    index_[&timer] = key;
}

void VirtualEventLoop::unschedule(Timer& timer) {
    auto it = index_.find(&timer);
    if (it == index_.end()) {
        return;
    }
    queue_.erase(it->second);
    index_.erase(it);
}

void VirtualEventLoop::timer_changed(Timer& timer) {
    // A disabled timer or one with a zero or negative interval is taken out of the queue.
    if (timer.enabled() && timer.interval() > 0) {
        schedule(timer, now_ + static_cast<std::uint64_t>(timer.interval()));
    } else {
        unschedule(timer);
    }
}

void VirtualEventLoop::timer_destroyed(Timer& timer) { unschedule(timer); }

std::uint64_t VirtualEventLoop::due_of(const Timer& timer) const {
    auto it = index_.find(&timer);
    // UINT64_MAX when the timer is not armed.
    return it == index_.end() ? std::numeric_limits<std::uint64_t>::max() : it->second.due;
}

bool VirtualEventLoop::fire_one_due(std::uint64_t limit) {
    if (queue_.empty()) {
        return false;
    }
    auto it = queue_.begin();
    if (it->first.due > limit) {
        return false;
    }
    Timer* timer = it->second;
    // The clock never goes back, even if a timer was due earlier than now_.
    now_ = std::max(now_, it->first.due);
    // Reschedule before running: a handler that pumps may see its own timer come due again.
    schedule(*timer, now_ + static_cast<std::uint64_t>(std::max(1, timer->interval())));
    timer->fire();
    return true;
}

void VirtualEventLoop::process_pending() {
    run_posted();
    // Fire only what is due at this instant; one pass, so a pumping loop always returns.
    const std::uint64_t limit = now_;
    // The budget is the number of timers armed at the start of the pass, so re-armed timers cannot
    // extend the pass.
    std::size_t budget = queue_.size();
    while (budget-- > 0 && fire_one_due(limit)) {
        run_posted();
    }
}

void VirtualEventLoop::wait_for_events(std::uint64_t tick) {
    {
        std::lock_guard lock(posted_mutex_);
        // When work is waiting, the clock stays where it is so that work runs at the current
        // instant.
        if (!posted_.empty()) {
            return;
        }
    }
    std::uint64_t next = tick;
    if (!queue_.empty()) {
        // The clock jumps to whichever comes first, the tick or the next timer: with now_ at 50,
        // tick 200 and a timer due at 120, now_ becomes 120.
        next = std::min(next, queue_.begin()->first.due);
    }
    now_ = std::max(now_, next);
}

void VirtualEventLoop::advance(std::uint64_t ms) {
    // With now_ at 0, a timer due at 40 with interval 30, and advance(100), the timer fires at 40,
    // 70 and 100, and is then armed for 130.
    const std::uint64_t target = now_ + ms;
    for (;;) {
        run_posted();
        if (!fire_one_due(target)) {
            break;
        }
    }
    run_posted();
    // The clock always ends at the target, even when no timer fired.
    now_ = std::max(now_, target);
}

}  // namespace qor::sim
