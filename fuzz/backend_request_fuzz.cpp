// The back end's request handling without a socket: the input is a request line
// ("METHOD /path?query") and, after the first line break, a form body; the request goes through
// the server's own route table to its page, over a database with the demo data.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "backend/db_pool.h"
#include "backend/demo_data.h"
#include "backend/page_context.h"
#include "backend/page_routes.h"
#include "fuzz/fuzz_input.h"
#include "platform/linux/iconv/iconv_codec.h"

namespace {

using qor::backend::PageRoute;

struct Server {
    Server()
        : folder(make_folder()),
          pool(folder + "/backend.db", 1),
          ctx(
              pool, deployment, codec, [] { return std::int64_t{1700000000}; }, 3600) {
        {
            auto db = pool.borrow();
            qor::backend::seed_demo(*db, 1700000000);
        }
        ctx.own_address = "127.0.0.1:8080";
        for (auto& route : qor::backend::page_routes(ctx)) {
            routes.push_back({std::regex(route.pattern), std::move(route)});
        }
    }

    ~Server() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static std::string make_folder() {
        char name[] = "/tmp/qor-backend-fuzz-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        return name;
    }

    std::string folder;
    qor::Deployment deployment = qor::default_deployment();
    qor::linux_impl::IconvCodec codec;
    qor::backend::DbPool pool;
    qor::backend::PageContext ctx;
    std::vector<std::pair<std::regex, PageRoute>> routes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    const std::string_view input = qor::fuzz::bytes(data, size);
    const auto line_end = input.find('\n');
    const std::string_view line = input.substr(0, line_end);
    const auto space = line.find(' ');
    if (space == std::string_view::npos) {
        return 0;
    }
    httplib::Request req;
    req.method = std::string(line.substr(0, space));
    const std::string_view target = line.substr(space + 1);
    const auto query = target.find('?');
    req.path = std::string(target.substr(0, query));
    if (query != std::string_view::npos) {
        httplib::detail::parse_query_text(std::string(target.substr(query + 1)), req.params);
    }
    if (line_end != std::string_view::npos) {
        req.body = std::string(input.substr(line_end + 1));
        httplib::detail::parse_query_text(req.body, req.params);
    }
    const auto method = req.method == "GET"    ? PageRoute::Method::get
                        : req.method == "POST" ? PageRoute::Method::post
                                               : std::optional<PageRoute::Method>{};
    if (!method) {
        return 0;
    }
    for (const auto& [pattern, route] : server.routes) {
        if (route.method == *method && std::regex_match(req.path, pattern)) {
            httplib::Response res;
            try {
                route.handler(req, res);
            } catch (const std::exception&) {
                // The server turns a page's exception into an empty 503; what matters here is
                // that no input makes a page crash or misbehave in memory.
            }
            break;
        }
    }
    return 0;
}
