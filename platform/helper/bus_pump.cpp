/*
 * Bridges a bus socket to the event loop. A watcher thread polls the bus's descriptor and a wake
 * pipe; each time the socket is readable it posts process_ to the loop, then blocks until the loop
 * has run it, so the same data is not reported twice. The destructor clears the shared alive flag,
 * sets stopping_ under the mutex and writes to the pipe, which ends the thread before it is
 * joined.
 */
#include "platform/helper/bus_pump.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace qor::helper_bus {

BusPump::BusPump(sd_bus* bus, EventLoop& loop, std::function<void()> process)
    : bus_(bus), loop_(loop), process_(std::move(process)) {
    // If the pipe cannot be made, both ends stay -1 and the destructor sends no wake byte.
    if (::pipe(wake_) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    // Messages may already wait in the connection's queue (read while it was being set up).
    loop_.post([this, alive = alive_] {
        if (*alive) {
            process_();
        }
    });
    watcher_ = std::thread([this] { watch(); });
}

void BusPump::process_soon() {
    loop_.post([this, alive = alive_] {
        if (*alive) {
            process_();
        }
    });
}

BusPump::~BusPump() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    processed_cv_.notify_all();
    if (wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
    }
    watcher_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void BusPump::watch() {
    const int fd = sd_bus_get_fd(bus_);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        std::unique_lock lock(mutex_);
        processed_ = false;
        // The lambda takes alive_ by value, so it can still check the flag after the pump is gone.
        loop_.post([this, alive = alive_] {
            if (!*alive) {
                return;
            }
            process_();
            std::lock_guard done(mutex_);
            processed_ = true;
            processed_cv_.notify_all();
        });
        // The socket stays readable until the loop has read it: wait for that before polling.
        processed_cv_.wait(lock, [this] { return processed_ || stopping_; });
        // The destructor sets stopping_ under mutex_, so a watcher waiting for processing that
        // will never run (alive_ is already false) is released here.
        if (stopping_) {
            return;
        }
        // A hung-up or failed socket would stay ready for poll, so the thread ends instead of
        // spinning.
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            return;
        }
    }
}

}  // namespace qor::helper_bus
