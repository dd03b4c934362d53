#pragma once
// HTTP over Qt's network module, in the blocking shape of the other transports: each call waits
// for its reply. The exchanges run on a network thread of this transport's own, where their
// sockets live (a Qt socket belongs to the thread that made it), so any thread may call: the
// window's waiting workers and the page loader's thread alike. The calling thread only sleeps;
// it runs no events, so no handler of its own can run in the middle of the call.
//
// Plain HTTP/1.1 over a socket of the module, not its access manager: each request goes on a
// connection of its own that is closed after the reply, without cookies, cache, proxy or
// compression, is never sent twice, and its body arrives byte for byte as the server sent it,
// or not at all when the connection broke before its end. The read time-out counts time
// without any data moving, so a slow but living transfer is not cut off and a server that
// stops answering is; the reply deadline bounds the whole exchange after the connect, so a
// server that drips its reply is cut off too.

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/http.h"

namespace qor::qt {

class QtNetworkHttp : public HttpTransport {
public:
    // Replies larger than this are refused rather than held in memory.
    static constexpr std::size_t default_body_cap = 16u * 1024u * 1024u;

    explicit QtNetworkHttp(std::size_t body_cap = default_body_cap);
    // Stops the network thread; no call may be running.
    ~QtNetworkHttp() override;

    std::optional<std::string> get(const std::string& url, const HttpOptions& options) override;
    std::string post_form(const std::string& url, const std::string& form_body,
                          const HttpOptions& options) override;

private:
    class NetworkThread;
    NetworkThread& network();

    std::size_t body_cap_;
    std::mutex mutex_;
    // Started by the first request, so that a client that never asks pays nothing for it.
    std::unique_ptr<NetworkThread> thread_;
};

}  // namespace qor::qt
