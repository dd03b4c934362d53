/*
 * Gathers the bytes of each connection's next request on one dedicated thread, and hands the
 * connection on only once the framing finds a whole request. add_new and add_kept queue
 * connections in arrivals_ under the mutex and wake the thread through an eventfd. run moves them
 * into waiting_, drops the oldest past the cap and any past their deadline, polls the rest, and
 * reads whatever arrives through receive. settle then either leaves a connection waiting, refuses
 * it with an error reply, or passes it to the Ready callback, which runs on this intake thread.
 * stop sets stopping_ and wakes the loop, which then closes every connection it still holds.
 */
#include "backend/request_intake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "backend/request_framing.h"

namespace qor::backend {
namespace {

const char* reason(int status) {
    switch (status) {
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        default:
            return "Request Header Fields Too Large";
    }
}

}  // namespace

RequestIntake::RequestIntake(ConnectionLimits limits, Ready ready)
    : limits_(limits), ready_(std::move(ready)) {
    // Each add and stop writes 1 to this counter so a blocked poll returns, and run reads it back
    // so the counter drops to zero and poll does not fire again at once.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // thread_ is the last member, so every other member is set before run starts using them.
    thread_ = std::thread([this] { run(); });
}

RequestIntake::~RequestIntake() {
    stop();
    ::close(wake_fd_);
}

void RequestIntake::add_new(int fd) {
    // No bytes yet, so there is nothing to check; the request deadline counts from accept.
    add({fd, {}, 0, false, false, Clock::now() + limits_.request_deadline});
}

void RequestIntake::add_kept(int fd, std::string leftover, std::size_t served) {
    // Leftover bytes mean the next request has begun: it gets the request deadline and is marked
    // unchecked, because it may already be whole. An empty leftover gets idle_limit until its
    // first byte arrives.
    const bool started = !leftover.empty();
    const auto limit = started ? limits_.request_deadline : limits_.idle_limit;
    add({fd, std::move(leftover), served, started, started, Clock::now() + limit});
}

void RequestIntake::add(Waiting w) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            arrivals_.push_back(std::move(w));
            // Moving the struct copies the plain int, so -1 marks the hand-over; only a connection
            // refused because of stopping keeps its fd and is closed below.
            w.fd = -1;
        }
    }
    if (w.fd >= 0) {
        ::close(w.fd);
        return;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

void RequestIntake::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set before the wake, so the loop sees the flag as soon as poll returns.
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
    // Makes a second call harmless, as when the destructor follows an explicit stop.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RequestIntake::refuse(int fd, int status) {
    // Status 411 or 413 gets its own reason; every other status gets the 431 text.
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

bool RequestIntake::settle(Waiting& w) {
    const RequestFraming f = frame_request(w.bytes, limits_.head_bytes, limits_.body_bytes);
    switch (f.state) {
        case RequestFraming::State::incomplete:
            return false;
        case RequestFraming::State::refused:
            refuse(w.fd, f.status);
            return true;
        case RequestFraming::State::complete:
            // The bytes are moved out, so the caller must drop this entry, which the true result
            // tells it to do.
            ready_({w.fd, std::move(w.bytes), w.served});
            return true;
    }
    return false;
}

bool RequestIntake::receive(Waiting& w, Clock::time_point now) {
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::recv(w.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n > 0) {
            if (!w.started) {
                w.started = true;
                // On a kept connection the first byte swaps the idle limit for the request
                // deadline.
                w.deadline = now + limits_.request_deadline;
            }
            w.bytes.append(buffer.data(), static_cast<std::size_t>(n));
            // More than a head and a body can hold is refused by the framing; stop reading.
            if (w.bytes.size() > limits_.head_bytes + limits_.body_bytes) {
                break;
            }
            continue;
        }
        // The socket is drained for now; whatever was gathered is framed below.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Closed by the client, or broken.
        ::close(w.fd);
        return false;
    }
    // Also false after a hand-on or refusal, so run erases the entry in every case where the fd is
    // no longer ours.
    return !settle(w);
}

void RequestIntake::run() {
    std::vector<pollfd> fds;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
            for (Waiting& w : arrivals_) {
                waiting_.push_back(std::move(w));
            }
            arrivals_.clear();
        }
        // waiting_ is oldest first, so it is the longest waiters that are closed to stay under the
        // cap.
        while (waiting_.size() > limits_.waiting_connections) {
            ::close(waiting_.front().fd);
            waiting_.pop_front();
        }
        Clock::time_point now = Clock::now();
        // Kept-alive connections may arrive with a whole request already in hand.
        Clock::time_point next_deadline = Clock::time_point::max();
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->deadline <= now) {
                ::close(it->fd);
                it = waiting_.erase(it);
            } else if (std::exchange(it->unchecked, false) && settle(*it)) {
                it = waiting_.erase(it);
            } else {
                next_deadline = std::min(next_deadline, it->deadline);
                ++it;
            }
        }
        fds.clear();
        fds.push_back({wake_fd_, POLLIN, 0});
        for (const Waiting& w : waiting_) {
            fds.push_back({w.fd, POLLIN, 0});
        }
        int timeout_ms = -1;
        if (next_deadline != Clock::time_point::max()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(next_deadline - now);
            // duration_cast truncates, so 2.7 ms left becomes 2; the added 1 makes it 3, so poll
            // wakes after the deadline rather than just before it.
            timeout_ms = static_cast<int>(left.count()) + 1;
        }
        if (::poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) {
            break;
        }
        // Reads the counter back to zero; the new arrivals themselves are picked up at the top of
        // the loop.
        if (fds[0].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(wake_fd_, &count, sizeof count);
        }
        now = Clock::now();
        std::size_t i = 1;
        // fds[0] is the eventfd, so entry i of fds matches the i-th waiting connection; i also
        // advances when an entry is erased, keeping the two in step.
        for (auto it = waiting_.begin(); it != waiting_.end(); ++i) {
            if (fds[i].revents != 0 && !receive(*it, now)) {
                it = waiting_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // add checks stopping_ under this same mutex, so nothing joins arrivals_ after this point;
    // anything queued before the stop is closed here.
    std::lock_guard lock(mutex_);
    for (Waiting& w : waiting_) {
        ::close(w.fd);
    }
    waiting_.clear();
    for (Waiting& w : arrivals_) {
        ::close(w.fd);
    }
    arrivals_.clear();
}

}  // namespace qor::backend
