#include "backend/guarded_http_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include "backend/buffered_request_stream.h"

namespace qor::backend {
namespace {

// Runs each task at once on the accept loop's thread: the only task the loop hands over is
// passing a new socket to the waiting room, which never blocks.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

}  // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits, std::size_t workers)
    : limits_(limits),
      workers_(std::make_unique<httplib::ThreadPool>(workers)),
      intake_(std::make_unique<RequestIntake>(limits, [this](ReadyConnection c) {
          workers_->enqueue([this, c = std::move(c)]() mutable { serve(std::move(c)); });
      })) {
    new_task_queue = [] { return new InlineQueue; };
    // The reply headers announce the limits the waiting room keeps.
    set_keep_alive_max_count(limits.requests_per_connection);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits.idle_limit).count());
    set_payload_max_length(limits.body_bytes);
}

GuardedHttpServer::~GuardedHttpServer() {
    stop_serving();
}

void GuardedHttpServer::stop_serving() {
    if (stopping_.exchange(true)) {
        return;
    }
    stop();
    intake_->stop();
    workers_->shutdown();
}

bool GuardedHttpServer::process_and_close_socket(int sock) {
    intake_->add_new(sock);
    return true;
}

void GuardedHttpServer::serve(ReadyConnection connection) {
    BufferedRequestStream stream(connection.fd, std::move(connection.bytes),
                                 BufferedRequestStream::Clock::now() + limits_.reply_deadline);
    const bool last = connection.served + 1 >= limits_.requests_per_connection;
    bool closed_by_client = false;
    const bool answered = process_request(stream, last, closed_by_client, nullptr);
    if (answered && !last && !closed_by_client && !stopping_) {
        intake_->add_kept(connection.fd, stream.leftover(), connection.served + 1);
        return;
    }
    ::shutdown(connection.fd, SHUT_RDWR);
    ::close(connection.fd);
}

}  // namespace qor::backend
