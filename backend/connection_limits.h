#pragma once
// How long and how much one client connection may hold the server. Every connection waits for
// its whole request in one shared reader and is given a worker only once the request is
// complete, so slow or silent clients hold a socket for a bounded time and never a worker.

#include <chrono>
#include <cstddef>

namespace qor::backend {

struct ConnectionLimits {
    // The head and body of a request must have arrived this long after the connection was
    // accepted, or after the first byte of a further request on a kept-alive connection.
    std::chrono::milliseconds request_deadline{5000};
    // A kept-alive connection may wait this long for its next request.
    std::chrono::milliseconds idle_limit{5000};
    // Requests answered on one connection; the last reply says the connection closes.
    std::size_t requests_per_connection = 100;
    // Connections waiting for their request at one time; when more arrive, the one that has
    // waited longest is dropped.
    std::size_t waiting_connections = 512;
    // The whole reply must be taken by the client within this time.
    std::chrono::milliseconds reply_deadline{10000};
    // A request head longer than this is refused (431), as is a body over its cap (413).
    std::size_t head_bytes = 8192;
    std::size_t body_bytes = 16 * 1024;
};

}  // namespace qor::backend
