#pragma once
// The waiting room of the server: one thread watches every connection whose request has not
// fully arrived, gathers its bytes and hands the connection on only when the request is
// complete. A connection that runs out of time, sends too much or closes is dropped here, so a
// slow client costs a socket for a few seconds and never a worker.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/connection_limits.h"

namespace qor::backend {

// A connection with one complete request at the front of `bytes` (further pipelined bytes may
// follow it).
struct ReadyConnection {
    int fd = -1;
    std::string bytes;
    std::size_t served = 0;  // requests already answered on this connection
};

class RequestIntake {
public:
    using Ready = std::function<void(ReadyConnection)>;

    RequestIntake(ConnectionLimits limits, Ready ready);
    ~RequestIntake();
    RequestIntake(const RequestIntake&) = delete;
    RequestIntake& operator=(const RequestIntake&) = delete;

    // A freshly accepted connection; its request deadline starts now.
    void add_new(int fd);
    // A kept-alive connection after its reply, with the bytes it sent beyond that request.
    void add_kept(int fd, std::string leftover, std::size_t served);
    // Closes every waiting connection and ends the waiting room's thread; connections added
    // later are closed at once. Not to be called from the Ready callback.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        int fd = -1;
        std::string bytes;
        std::size_t served = 0;
        bool started = false;    // a byte of the current request has arrived
        bool unchecked = false;  // holds bytes not yet looked at for a whole request
        Clock::time_point deadline;
    };

    void add(Waiting w);
    void run();
    // Reads what the socket holds; false when the connection is done with (handed on or closed).
    bool receive(Waiting& w, Clock::time_point now);
    // True when the connection left the waiting room (handed on or refused).
    bool settle(Waiting& w);
    void refuse(int fd, int status);

    const ConnectionLimits limits_;
    const Ready ready_;
    int wake_fd_ = -1;
    std::mutex mutex_;
    std::vector<Waiting> arrivals_;  // guarded by mutex_
    bool stopping_ = false;          // guarded by mutex_
    std::list<Waiting> waiting_;     // the intake thread's own; oldest first
    std::thread thread_;
};

}  // namespace qor::backend
