/*
 * Runs echo requests through a bounded number of concurrent slots: queue appends a task, dispatch
 * starts tasks while busy_ is below workers_, and each completion frees its slot, runs its
 * callback and dispatches again. Completions arriving once self_ is released do nothing.
 */
#include "catalogue/echo_pool.h"

#include <algorithm>

namespace qor {

EchoPool::~EchoPool() = default;

void EchoPool::queue(EchoRequest request, std::function<void(EchoResult)> done) {
    waiting_.push_back({std::move(request), std::move(done)});
    dispatch();
}

void EchoPool::adjust() {
    const auto demand = static_cast<std::size_t>(busy_) + waiting_.size();
    // Demand is busy plus waiting, e.g. 2 busy and 5 waiting give 7, clamped to the worker bounds.
    workers_ = static_cast<int>(std::clamp<std::size_t>(demand, kMinWorkers, kMaxWorkers));
    dispatch();
}

void EchoPool::dispatch() {
    while (busy_ < workers_ && !waiting_.empty()) {
        Task task = std::move(waiting_.front());
        waiting_.pop_front();
        ++busy_;
        std::weak_ptr<EchoPool*> alive = self_;
        icmp_.echo(task.request, [alive, done = std::move(task.done)](EchoResult result) {
            if (auto pool = alive.lock()) {
                // The slot is freed before done runs, so anything done queues can start at once.
                --(**pool).busy_;
            } else {
                return;
            }
            done(result);
            // `done` may have dropped the queue or even let the pool go.
            if (auto pool = alive.lock()) {
                (**pool).dispatch();
            }
        });
    }
}

}  // namespace qor
