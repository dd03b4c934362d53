#include "backend/backend_server.h"

#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "backend/live_sessions.h"
#include "backend/page_routes.h"

namespace qor::backend {

namespace {

// The library listens with a backlog of 5; bursts of clients (a load generator, twenty racing
// top-ups) would overflow it and see connections dropped.
constexpr int kListenBacklog = 1024;

std::int64_t system_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

BackendServer::BackendServer(ServerOptions options)
    : options_(std::move(options)),
      pool_(options_.db_path, options_.threads + 1),
      ctx_(pool_, options_.deployment, codec_, options_.now ? options_.now : Clock(system_now),
           options_.session_ttl > 0 ? options_.session_ttl : kDefaultSessionTtlSeconds),
      http_(options_.limits, options_.threads) {
    // SO_REUSEADDR only: with SO_REUSEPORT a second server could be handed the same port and
    // share its connections.
    http_.set_socket_options([this](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listen_socket_ = sock;
    });
    // Whatever goes wrong inside a page (a database that stays busy, say) ends as an empty
    // 503, which the client takes as a failed request; no internals leave the server.
    http_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 503;
            res.set_content("", "text/plain");
        });
    route();
}

BackendServer::~BackendServer() {
    stop();
}

void BackendServer::route() {
    for (auto& route : page_routes(ctx_)) {
        if (route.method == PageRoute::Method::get) {
            http_.Get(route.pattern, std::move(route.handler));
        } else {
            http_.Post(route.pattern, std::move(route.handler));
        }
    }
}

int BackendServer::bind() {
    int port = options_.port;
    if (port == 0) {
        port = http_.bind_to_any_port(options_.host);
    } else if (!http_.bind_to_port(options_.host, port)) {
        port = -1;
    }
    if (port > 0 && listen_socket_ >= 0) {
        ::listen(listen_socket_, kListenBacklog);
    }
    if (port > 0) {
        ctx_.own_address = options_.host + ":" + std::to_string(port);
    }
    return port;
}

bool BackendServer::run() {
    return http_.listen_after_bind();
}

void BackendServer::stop() {
    http_.stop_serving();
}

void BackendServer::wait_until_ready() const {
    while (!http_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace qor::backend
