#pragma once
// How `qorctl status` and `qorctl disconnect` reach the `qorctl connect` that holds the
// connection: a Unix stream socket in the user's runtime folder (owner-only), one request line
// per connection ("status" or "disconnect"), answered with "key<TAB>value" lines and closed.
// The connect process owns the dial (pppd is its child), the session upkeep and the redial, so
// it stays in the foreground for the life of the connection and is the one place to ask.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/event_loop.h"

namespace qor::ctl {

using ControlReply = std::map<std::string, std::string>;

// $XDG_RUNTIME_DIR/qorclient, else /tmp/qorclient-UID.
std::string default_runtime_dir();
std::string control_socket_path(const std::string& runtime_dir);

// Another connect already answers on the socket.
class AlreadyRunning : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ControlServer {
public:
    // Runs on the loop's thread; calls `reply` (now or later, on the loop's thread) once.
    using Handler =
        std::function<void(const std::string& request, std::function<void(ControlReply)> reply)>;

    // Makes the folder (mode 0700, refused when it is a link or not the user's) and listens.
    // Throws AlreadyRunning when a live connect answers there, std::runtime_error otherwise.
    ControlServer(EventLoop& loop, const std::string& runtime_dir, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

private:
    void serve();
    void answer(int fd);

    EventLoop& loop_;
    std::string path_;
    Handler handler_;
    int listen_fd_ = -1;
    int stop_fd_ = -1;
    // Cleared on the loop's thread when the server goes, so a request still queued there is
    // dropped instead of reaching a handler whose owner is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Sends `request` to a running connect. nullopt when none listens.
std::optional<ControlReply> control_request(const std::string& runtime_dir,
                                            const std::string& request);

}  // namespace qor::ctl
