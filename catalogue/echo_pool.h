#pragma once
// The batch speed test's pool `tp1`: tasks wait in a queue and each of 10 to 40 workers takes
// one, sends its echo and is busy until the echo's result is back. A worker is a slot for one
// echo in flight, not a thread of its own: the echo service waits for every reply at once.
// adjust() (every 2000 ms during a test) grows the workers toward the demand and lets idle ones
// go, never outside 10..40.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "platform/icmp_echo.h"

namespace qor {

class EchoPool {
public:
    static constexpr int kMinWorkers = 10;
    static constexpr int kMaxWorkers = 40;

    explicit EchoPool(IcmpEcho& icmp) : icmp_(icmp) {}
    ~EchoPool();
    EchoPool(const EchoPool&) = delete;
    EchoPool& operator=(const EchoPool&) = delete;

    // Queues one echo; `done` runs on the window thread with its result. Results of echoes in
    // flight when the pool goes are dropped.
    void queue(EchoRequest request, std::function<void(EchoResult)> done);
    // Drops the tasks still waiting; echoes in flight finish.
    void drop_waiting() { waiting_.clear(); }
    // The periodic adjustment of the worker count.
    void adjust();

    int workers() const { return workers_; }
    int busy() const { return busy_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    struct Task {
        EchoRequest request;
        std::function<void(EchoResult)> done;
    };
    void dispatch();

    IcmpEcho& icmp_;
    int workers_ = kMinWorkers;
    int busy_ = 0;
    std::deque<Task> waiting_;
    // Results that arrive after the pool is gone find this expired.
    std::shared_ptr<EchoPool*> self_ = std::make_shared<EchoPool*>(this);
};

}  // namespace qor
