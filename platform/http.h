#pragma once
// Plain HTTP as the client uses it: one request per call on a fresh connection, no keep-alive.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qor {

struct HttpOptions {
    // Longest time without any data moving; restarts with every byte.
    int read_timeout_ms = 30000;
    int connect_timeout_ms = 30000;
    // Longest time the whole exchange may take once the connection stands, however steadily
    // data moves, so that a server dripping its reply cannot hold the caller. A request ends
    // at the latest after connect_timeout_ms + reply_deadline_ms. 0: no such limit.
    int reply_deadline_ms = 30000;
    std::string user_agent;
    std::string accept;  // empty: no Accept header of our own
    bool follow_redirects = true;
    // Set by a caller that gave up waiting (its window was closed): the exchange ends soon
    // after, whatever stage it is in, and fails like a time-out. Null: nobody gives up.
    std::shared_ptr<const std::atomic<bool>> abandoned;
};

struct HttpError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // GET. The raw body when the final status is 2xx; nullopt on any failure (resolve, connect,
    // time-out, error status, broken transfer, body over the size cap).
    virtual std::optional<std::string> get(const std::string& url, const HttpOptions& options) = 0;
    // POST of an already encoded application/x-www-form-urlencoded body. Returns the raw body of
    // a 2xx reply; throws HttpError on any failure.
    virtual std::string post_form(const std::string& url, const std::string& form_body,
                                  const HttpOptions& options) = 0;

    // What becomes of a body where the exchange ran, before its caller has the result.
    using BodyWork = std::function<void(std::string&& body)>;
    // GET whose 2xx body goes to `work` on the thread that ran the exchange, so that a large
    // reply is decoded and read there rather than on a window thread waiting for it. True once
    // `work` has run; false on any failure of the request (as get() fails), when `work` threw,
    // or when the caller stopped waiting. In that last case `work` may still be running or run
    // later: it must own whatever it writes to. Here: get(), then `work` on the caller's thread.
    virtual bool get_into(const std::string& url, const HttpOptions& options, BodyWork work) {
        auto body = get(url, options);
        if (!body) {
            return false;
        }
        work(std::move(*body));
        return true;
    }
};

}  // namespace qor
