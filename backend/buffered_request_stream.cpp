/*
 * Serves httplib a request whose bytes are already in memory while sending the reply straight to
 * the socket. Reads copy from the held string and advance consumed_, so whatever the parser leaves
 * unread stays available as leftover for a pipelined request. Writes loop non-blocking sends, each
 * gated by a poll against one fixed reply deadline, until the whole buffer is gone or the deadline
 * passes. The two address getters fill ip and port from the socket's peer and local addresses.
 */
#include "backend/buffered_request_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qor::backend {
namespace {

// For a family other than IPv4 or IPv6, text stays all zero, so ip becomes empty and port keeps
// the caller's value.
void address_of(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

}  // namespace

BufferedRequestStream::BufferedRequestStream(int fd, std::string bytes,
                                             Clock::time_point reply_deadline)
    : fd_(fd), bytes_(std::move(bytes)), reply_deadline_(reply_deadline) {}

bool BufferedRequestStream::is_readable() const {
    // Readable only while buffered bytes remain, since nothing more is ever read from the socket.
    return consumed_ < bytes_.size();
}

bool BufferedRequestStream::is_writable() const {
    return wait_writable();
}

ssize_t BufferedRequestStream::read(char* ptr, size_t size) {
    // Copies at most what remains: with 10 bytes held, 4 consumed and size 100, it copies 6. At
    // the end of the buffer n is 0, which read returns as end of input.
    const std::size_t n = std::min(size, bytes_.size() - consumed_);
    std::memcpy(ptr, bytes_.data() + consumed_, n);
    consumed_ += n;
    return static_cast<ssize_t>(n);
}

bool BufferedRequestStream::wait_writable() const {
    for (;;) {
        // The time left is recomputed on each pass, so an interrupted poll cannot stretch the
        // total wait; truncation to milliseconds means under 1 ms left counts as expired.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(reply_deadline_ - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) {
            // A ready socket that reports an error, a hang-up or an invalid descriptor counts as
            // not writable.
            return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        }
        // An EINTR retries with the recomputed time left; a timeout (r == 0) loops back and then
        // fails the deadline check.
        if (r < 0 && errno != EINTR) {
            return false;
        }
    }
}

ssize_t BufferedRequestStream::write(const char* ptr, size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        if (!wait_writable()) {
            return -1;
        }
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT keeps send from
        // blocking past the deadline that wait_writable enforces; a partial send advances sent and
        // loops.
        const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
}

void BufferedRequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // If getpeername fails, ip and port keep whatever the caller put in them.
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        address_of(addr, ip, port);
    }
}

void BufferedRequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        address_of(addr, ip, port);
    }
}

}  // namespace qor::backend
