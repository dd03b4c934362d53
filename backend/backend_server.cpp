#include "backend/backend_server.h"

#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "backend/live_sessions.h"
#include "backend/pages.h"

namespace qor::backend {

namespace {

// The library listens with a backlog of 5; bursts of clients (a load generator, twenty racing
// top-ups) would overflow it and see connections dropped.
constexpr int kListenBacklog = 1024;
constexpr const char* kServicePath = "/sysadmin/useradmin/";

std::int64_t system_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string page_pattern(std::string_view page, std::string_view suffix = "") {
    return std::string(kServicePath) + std::string(page) + std::string(suffix) + "\\.php";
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
    using httplib::Request;
    using httplib::Response;
    PageContext& ctx = ctx_;
    http_.Get(page_pattern("netcheckqor66"),
              [&ctx](const Request& q, Response& r) { discovery_page(ctx, q, r); });
    for (Language lang : kAllLanguages) {
        const auto suffix = page_suffix(lang);
        http_.Post(
            page_pattern("usercheckqor66", suffix),
            [&ctx, lang](const Request& q, Response& r) { account_check_page(ctx, lang, q, r); });
        for (const char* list : {"vpnlistqor66", "flushvpnlistqor66"}) {
            http_.Get(page_pattern(list, suffix), [&ctx, lang](const Request& q, Response& r) {
                line_list_page(ctx, lang, q, r);
            });
        }
        http_.Post(
            page_pattern("datecheckqor66", suffix),
            [&ctx, lang](const Request& q, Response& r) { expiry_check_page(ctx, lang, q, r); });
    }
    http_.Post(page_pattern("ipcheckqor66"),
               [&ctx](const Request& q, Response& r) { line_info_page(ctx, q, r); });
    http_.Post(page_pattern("statuscheckqor66"),
               [&ctx](const Request& q, Response& r) { status_page(ctx, q, r); });
    http_.Post(page_pattern("user_self_new_saveqor66"),
               [&ctx](const Request& q, Response& r) { register_page(ctx, q, r); });
    http_.Post(page_pattern("reckon_new_saveqor66"),
               [&ctx](const Request& q, Response& r) { top_up_page(ctx, q, r); });
    http_.Post(page_pattern("mypass_saveqor66"),
               [&ctx](const Request& q, Response& r) { password_page(ctx, q, r); });
    for (const char* banner : {"maintop", "news", "top"}) {
        http_.Get(std::string("/qorclient66/") + banner + "\\.htm",
                  [&ctx, banner](const Request&, Response& r) { banner_page(ctx, banner, r); });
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
