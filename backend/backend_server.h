#pragma once
// The HTTP server: binds a loopback port, routes the client's pages to their handlers and runs
// them on a fixed pool of threads, which only ever see complete requests (connection_limits.h).

#include <httplib.h>

#include <memory>
#include <string>

#include "backend/connection_limits.h"
#include "backend/db_pool.h"
#include "backend/guarded_http_server.h"
#include "backend/page_context.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "wire/deployment.h"

namespace qor::backend {

struct ServerOptions {
    std::string db_path;
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::size_t threads = 16;
    Deployment deployment;
    Clock now;                     // empty: the system clock
    std::int64_t session_ttl = 0;  // 0: the default
    ConnectionLimits limits;
};

class BackendServer {
public:
    explicit BackendServer(ServerOptions options);
    ~BackendServer();

    // Binds the socket; returns the port, or -1 when binding failed.
    int bind();
    // Serves until stop(); returns false when the server could not run.
    bool run();
    void stop();
    void wait_until_ready() const;

private:
    void route();

    ServerOptions options_;
    linux_impl::IconvCodec codec_;
    DbPool pool_;
    PageContext ctx_;
    GuardedHttpServer http_;
    int listen_socket_ = -1;
};

}  // namespace qor::backend
