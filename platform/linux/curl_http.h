#pragma once
// HTTP over libcurl. Each request gets a new handle and a new connection that is closed
// afterwards; the read time-out counts time without any data moving, so a slow but living
// transfer is not cut off, and a server that stops answering is. The reply deadline bounds
// the whole exchange after the connect, so a server that drips its reply is cut off too.

#include <cstddef>

#include "platform/http.h"

namespace qor::linux_impl {

class CurlHttp : public HttpTransport {
public:
    // Replies larger than this are refused rather than held in memory.
    static constexpr std::size_t default_body_cap = 16u * 1024u * 1024u;

    explicit CurlHttp(std::size_t body_cap = default_body_cap);

    std::optional<std::string> get(const std::string& url, const HttpOptions& options) override;
    std::string post_form(const std::string& url, const std::string& form_body,
                          const HttpOptions& options) override;

private:
    std::size_t body_cap_;
};

}  // namespace qor::linux_impl
