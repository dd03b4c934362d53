/*
 * Carries one request per Unix stream connection between a foreground connect and the commands run
 * later. A ControlServer makes the private folder and refuses to start when something already
 * answers on the socket. It then binds with a 077 umask and serves connections one at a time on
 * its own thread, woken through an eventfd when destroyed. Each peer's user is checked, its
 * request line is posted to the event loop's handler, and the serving thread polls the promise
 * until the handler replies, the server stops or the limit passes. control_request writes the
 * line, reads to end of file and decodes the tab-separated fields.
 */
#include "control_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>

namespace qor::ctl {

namespace {

// A disconnect waits for the hang-up, which the dial-up layer bounds well below this.
constexpr auto kReplyLimit = std::chrono::seconds(30);
// Each poll in read_from waits anew for this long, so a client that trickles bytes without a line
// break can hold the single serving thread longer than two seconds.
constexpr int kRequestLimitMs = 2000;

// Throws instead of truncating: sun_path needs room for the terminating zero, so a path of exactly
// sizeof sun_path characters is refused too, and the copy of size()+1 bytes carries that zero.
sockaddr_un address_of(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        throw std::runtime_error("the control socket's path is too long: " + path);
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// Returns -1 for every failure, so the already-running probe and control_request treat "no
// listener" and "stale socket file" alike; an over-long path still throws from address_of.
int connect_to(const std::string& path) {
    const sockaddr_un a = address_of(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL makes a closed peer yield EPIPE here instead of raising SIGPIPE; a partial send
// resumes at `done`, and a zero return counts as failure so the loop cannot spin.
bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until end of file, or up to the first line break when `one_line`.
std::string read_from(int fd, bool one_line, int limit_ms) {
    std::string data;
    char buffer[512];
    // Stops once 64 KiB or more has gathered, and one read can add up to 511 bytes past that; a
    // poll timeout, poll error, end of file or read error each end the loop and return what
    // arrived, so callers cannot tell a timeout from a closed peer.
    while (data.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, limit_ms) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
        // Bytes after the first line break in the same chunk are kept; the caller cuts them off.
        if (one_line && data.find('\n') != std::string::npos) {
            break;
        }
    }
    return data;
}

// Fields come out in std::map key order; tabs in values are replaced too, since decode splits at
// the first tab, but keys are written unchanged.
std::string encode(const ControlReply& reply) {
    std::string out;
    for (const auto& [key, value] : reply) {
        out += key + '\t';
        // One field per line: a line break in a value (a status text) becomes a space.
        for (const char c : value) {
            out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
        }
        out += '\n';
    }
    return out;
}

// Only the first tab splits, so "a\tb\nc" gives {a: b} and "c" is dropped; a repeated key keeps
// its last value, and a trailing line break ends the loop without an empty line because start then
// equals size.
ControlReply decode(const std::string& data) {
    ControlReply reply;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        const std::string line = data.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            reply[line.substr(0, tab)] = line.substr(tab + 1);
        }
        start = end + 1;
    }
    return reply;
}

// The folder must be the user's own and closed to others: the socket inside controls the
// connection.
void make_private_folder(const std::string& dir) {
    // mkdir's 0700 is further reduced by the umask and an existing folder keeps its mode; the
    // lstat and chmod below settle both cases.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
    }
    struct stat st {};
    // lstat rather than stat, so a symbolic link is refused instead of followed, and a folder
    // owned by another user is refused whatever its mode.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        throw std::runtime_error(dir + " is not a folder of this user");
    }
    // Only group and other bits are tested; an owner-only mode such as 0500 is left as it is.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot close " + dir + " to other users");
    }
}

}  // namespace

// Only an absolute XDG_RUNTIME_DIR is used; an unset or relative value falls back to a per-uid
// folder, e.g. uid 1000 gives /tmp/qorclient-1000.
std::string default_runtime_dir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/qorclient";
    }
    return "/tmp/qorclient-" + std::to_string(::getuid());
}

std::string control_socket_path(const std::string& runtime_dir) {
    return runtime_dir + "/qorctl.sock";
}

ControlServer::ControlServer(EventLoop& loop, const std::string& runtime_dir, Handler handler)
    : loop_(loop), path_(control_socket_path(runtime_dir)), handler_(std::move(handler)) {
    make_private_folder(runtime_dir);
    const sockaddr_un a = address_of(path_);
    // Probe before unlinking: a successful connect means a live server whose socket must stay,
    // while a failed one means the file is stale and would make bind fail with EADDRINUSE.
    if (const int fd = connect_to(path_); fd >= 0) {
        ::close(fd);
        throw AlreadyRunning("another qorctl connect holds a connection");
    }
    // Nobody answers: a socket left by a connect that was killed.
    ::unlink(path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The umask makes the socket file owner-only at creation; since it is process-wide, it is
    // restored right after bind whether or not bind succeeded.
    const mode_t old_mask = ::umask(077);
    const bool bound = listen_fd_ >= 0 &&
                       ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
                       ::listen(listen_fd_, 8) == 0;
    ::umask(old_mask);
    if (!bound) {
        // errno is saved before close, which could overwrite it.
        const std::string why = std::strerror(errno);
        if (listen_fd_ >= 0) {
            ::close(listen_fd_);
        }
        throw std::runtime_error("cannot listen on " + path_ + ": " + why);
    }
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

// alive_ is cleared first so queued requests skip the handler, stopping_ makes a running answer
// take its last look, and the eventfd write wakes serve's poll; descriptors are closed and the
// file removed only after join, so serve never polls a closed descriptor.
ControlServer::~ControlServer() {
    *alive_ = false;
    stopping_ = true;
    const std::uint64_t one = 1;
    if (::write(stop_fd_, &one, sizeof one) < 0) {
        // The thread then ends at the next request; nothing else to do here.
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listen_fd_);
    ::close(stop_fd_);
    ::unlink(path_.c_str());
}

void ControlServer::serve() {
    for (;;) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The stop descriptor is checked before accepting, so a connection pending at shutdown
        // gets no answer.
        if (p[1].revents != 0) {
            return;
        }
        // Connections are answered one after another on this thread; further clients wait in the
        // backlog of 8 until answer returns.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            answer(fd);
            ::close(fd);
        }
    }
}

void ControlServer::answer(int fd) {
    // The folder already keeps others out; the peer's user is checked as well, so a socket
    // handed on by accident still obeys only its owner (and root).
    ucred cred{};
    socklen_t len = sizeof cred;
    // Besides the owner, root is let through; a failed lookup or any other uid closes the
    // connection without a reply.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        (cred.uid != ::getuid() && cred.uid != 0)) {
        return;
    }
    std::string request = read_from(fd, true, kRequestLimitMs);
    // With no line break, find returns npos and substr keeps the whole text, so "status" cut off
    // by the timeout is still "status".
    request = request.substr(0, request.find('\n'));
    // The promise is shared with the posted task so it outlives whichever side finishes first; if
    // no reply comes, this future is simply abandoned.
    auto promise = std::make_shared<std::promise<ControlReply>>();
    auto future = promise->get_future();
    // The task captures copies of the handler and the alive flag, not this, so it touches no
    // server member after destruction.
    loop_.post([handler = handler_, alive = alive_, request, promise] {
        if (!*alive) {
            return;
        }
        // set_value throws on a second call; this flag makes only the handler's first reply count.
        auto answered = std::make_shared<bool>(false);
        handler(request, [promise, answered](ControlReply reply) {
            if (!*answered) {
                *answered = true;
                promise->set_value(std::move(reply));
            }
        });
    });
    const auto limit = std::chrono::steady_clock::now() + kReplyLimit;
    for (;;) {
        // A server going away answers the requests it took first (a disconnect is answered
        // just before its connect ends), so the flag is read before the last look at the reply.
        const bool last_look = stopping_ || std::chrono::steady_clock::now() >= limit;
        // Waiting in 100 ms steps lets a stop or the deadline be noticed; the final zero-length
        // wait still sends a reply that is already set.
        const auto wait = last_look ? std::chrono::milliseconds(0) : std::chrono::milliseconds(100);
        if (future.wait_for(wait) == std::future_status::ready) {
            // A failed write is ignored; serve closes the connection either way.
            write_all(fd, encode(future.get()));
            return;
        }
        if (last_look) {
            return;
        }
    }
}

std::optional<ControlReply> control_request(const std::string& runtime_dir,
                                            const std::string& request) {
    const int fd = connect_to(control_socket_path(runtime_dir));
    if (fd < 0) {
        return std::nullopt;
    }
    ControlReply reply;
    if (write_all(fd, request + "\n")) {
        // 30 s × 1000 + 5000 = 35000 ms per poll, longer than the server's reply limit, so the
        // server gives up first and this read sees end of file.
        reply = decode(read_from(fd, false, static_cast<int>(kReplyLimit.count() * 1000 + 5000)));
    }
    ::close(fd);
    // A refused peer, a handler that never replied or a failed write all decode to an empty map
    // and are reported as nullopt, like no listener.
    if (reply.empty()) {
        return std::nullopt;
    }
    return reply;
}

}  // namespace qor::ctl
