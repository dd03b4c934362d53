#pragma once
// The HTTP server with its connections guarded: accepted sockets go to the waiting room
// (RequestIntake), complete requests go to a fixed pool of workers, and a kept-alive
// connection goes back to the waiting room after each reply until its request cap.

#include <httplib.h>

#include <atomic>
#include <memory>

#include "backend/connection_limits.h"
#include "backend/request_intake.h"

namespace qor::backend {

class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer(ConnectionLimits limits, std::size_t workers);
    ~GuardedHttpServer() override;

    // Stops accepting, drops waiting connections and lets the workers finish their replies.
    void stop_serving();

private:
    // Called by the library's accept loop for every new connection, on that loop's thread.
    bool process_and_close_socket(int sock) override;
    void serve(ReadyConnection connection);

    const ConnectionLimits limits_;
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::unique_ptr<RequestIntake> intake_;
    std::atomic<bool> stopping_{false};
};

}  // namespace qor::backend
