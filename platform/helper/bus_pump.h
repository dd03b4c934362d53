#pragma once
// Runs a bus connection on the thread of an event loop: a watcher thread waits until the bus's
// socket has something to read and posts the processing to the loop, so that every handler and
// every notification of the facilities runs on that one thread, as sd-bus requires.

#include <systemd/sd-bus.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"

namespace qor::helper_bus {

class BusPump {
public:
    // `process` handles what arrived (HelperServer::process); it runs posted on `loop`.
    BusPump(sd_bus* bus, EventLoop& loop, std::function<void()> process);
    ~BusPump();
    BusPump(const BusPump&) = delete;

    // Processes once more on the loop, for messages already read off the socket (a blocking
    // call reads and queues everything that arrives before its reply).
    void process_soon();
    BusPump& operator=(const BusPump&) = delete;

private:
    void watch();

    sd_bus* bus_;
    EventLoop& loop_;
    std::function<void()> process_;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable processed_cv_;
    bool processed_ = false;
    bool stopping_ = false;
    std::thread watcher_;
    // Work already posted may outlive the pump in the loop's queue; it checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qor::helper_bus
