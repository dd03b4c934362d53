#pragma once
// Which handler answers which page: one table, read by the server to register its routes and by
// anything that serves requests without a socket (the request fuzzer).

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/page_context.h"

namespace qor::backend {

struct PageRoute {
    enum class Method { get, post };
    Method method;
    std::string pattern;  // regular expression over the whole request path
    std::function<void(const httplib::Request&, httplib::Response&)> handler;
};

// Every page of the back end, with handlers bound to `ctx`, which must outlive them.
std::vector<PageRoute> page_routes(PageContext& ctx);

}  // namespace qor::backend
