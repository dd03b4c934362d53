/*
 * Sends ICMP echo requests over one non-blocking socket and hands each result back on the event
 * loop. Requests enter a mutex-guarded inbox, either at once for a literal IPv4 address or from a
 * detached resolver thread, and an eventfd wakes the I/O thread. That thread sends them, keeps
 * each in a map keyed by sequence number with its destination and deadline, and polls the socket.
 * Echo replies, quoted errors on a raw socket and error-queue entries on a datagram socket are
 * matched back through reply_arrived, while expire ends whatever passes its deadline.
 */
#include "platform/linux/icmp_echo_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

namespace qor::linux_impl {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kDestinationUnreachable = 3;
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::size_t kIcmpHeader = 8;
// Larger requests are cut to this: an echo only measures delay, and a huge one would not fit
// the receive buffer.
constexpr int kMaxDataBytes = 1400;

std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

void write16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

// One's-complement sum of big-endian 16-bit words, with an odd last byte padded by a zero low byte
// and carries folded back in, then inverted. For example, the words 0x0800 and 0x1234 sum to
// 0x1A34, which gives 0xE5CB.
std::uint16_t internet_checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += read16(data + i);
    }
    if (size % 2 != 0) {
        sum += static_cast<std::uint32_t>(data[size - 1]) << 8;
    }
    while ((sum >> 16) != 0) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

// Clamped at zero so that a reversed pair never wraps into a huge unsigned delay.
std::uint32_t elapsed_ms(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return static_cast<std::uint32_t>(std::max<long long>(ms, 0));
}

// A request on its way from the caller's thread or a resolver thread to the I/O thread.
struct Queued {
    EchoRequest request;
    std::function<void(EchoResult)> done;
    std::optional<in_addr> address;  // nullopt: the name did not resolve
};

// A request already sent; address is the host that a reply must come from, or that an error must
// name, for it to match.
struct Pending {
    in_addr address{};
    Clock::time_point sent;
    Clock::time_point deadline;
    std::function<void(EchoResult)> done;
};

}  // namespace

// Shared by the object, the I/O thread and the resolver threads, so it lives until the last of
// them lets go.
struct IcmpEchoSocket::State {
    EventLoop& loop;
    int socket_fd = -1;
    int wake_fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::Automatic;
    std::string reason;
    // The identifier of a raw socket's requests; a datagram socket's is its port, set by the
    // kernel, which also hands it only its own replies.
    std::uint16_t identifier = 0;

    std::mutex mutex;
    std::deque<Queued> inbox;  // guarded by mutex
    bool stopping = false;     // guarded by mutex

    // Owned by the I/O thread.
    std::map<std::uint16_t, Pending> pending;
    std::uint16_t next_sequence = 1;
    int current_ttl = -1;
    std::thread io;

    explicit State(EventLoop& l) : loop(l) {}

    // Each write adds one to the eventfd counter and run reads it back to zero, so several wakes
    // before one poll cost a single pass.
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_fd, &one, sizeof one);
    }

    // Once stopping is set, the request is dropped here and its callback is destroyed without ever
    // being called.
    void push(Queued queued) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
            inbox.push_back(std::move(queued));
        }
        wake();
    }

    // Callbacks run on the loop's thread, not on the I/O or resolver thread that produced the
    // result.
    void finish(std::function<void(EchoResult)> done, EchoResult result) {
        loop.post([done = std::move(done), result] { done(result); });
    }

    void run();
    void send(Queued queued);
    void receive();
    void receive_errors();
    void reply_arrived(std::uint16_t sequence, in_addr from, bool is_reply);
    void expire(Clock::time_point now);
};

namespace {

// Non-blocking, so that receive and receive_errors can drain the socket until it reports nothing
// more.
int open_socket(int type) {
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

}  // namespace

IcmpEchoSocket::IcmpEchoSocket(EventLoop& loop, IcmpSocketKind kind)
    : state_(std::make_shared<State>(loop)) {
    State& s = *state_;
    // Kept because a raw attempt that follows overwrites errno, and the reason reports the
    // datagram failure first.
    int datagram_errno = 0;
    // Automatic and Datagram try the unprivileged datagram socket; Raw skips it.
    if (kind != IcmpSocketKind::Raw) {
        s.socket_fd = open_socket(SOCK_DGRAM);
        datagram_errno = errno;
        if (s.socket_fd >= 0) {
            s.kind = IcmpSocketKind::Datagram;
            // ICMP errors about our requests reach the error queue, so that they end a request
            // at once instead of at its time-out.
            const int on = 1;
            ::setsockopt(s.socket_fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
        }
    }
    // Automatic falls back to a raw socket; Datagram never does.
    if (s.socket_fd < 0 && kind != IcmpSocketKind::Datagram) {
        s.socket_fd = open_socket(SOCK_RAW);
        if (s.socket_fd >= 0) {
            s.kind = IcmpSocketKind::Raw;
            // Only replies and the errors that may concern our requests: not every echo
            // request the host sees.
            icmp_filter filter{};
            // A set bit filters that ICMP type out, so the inverted mask lets through only echo
            // replies, destination-unreachable and time-exceeded messages.
            filter.data =
                ~((1U << kEchoReply) | (1U << kDestinationUnreachable) | (1U << kTimeExceeded));
            ::setsockopt(s.socket_fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
            // Raw replies are told apart from other pingers on the host by this identifier; a
            // datagram socket leaves it at zero.
            std::random_device random;
            s.identifier = static_cast<std::uint16_t>(random());
        }
    }
    // With no socket the object stays usable: no thread starts, and every echo fails at once
    // through the loop.
    if (s.socket_fd < 0) {
        s.reason =
            "Speed tests cannot send ICMP echo requests: this user may not open an ICMP socket "
            "(" +
            std::string(std::strerror(datagram_errno != 0 ? datagram_errno : errno)) +
            "). Allow the user's group with the sysctl net.ipv4.ping_group_range (for example "
            "\"0 2147483647\"), or run as root.";
        return;
    }
    s.wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The thread holds its own reference to the state.
    s.io = std::thread([state = state_] { state->run(); });
}

IcmpEchoSocket::~IcmpEchoSocket() {
    State& s = *state_;
    // Setting stopping under the mutex makes every later push drop its request; the wake breaks
    // the thread out of poll so that join returns.
    if (s.io.joinable()) {
        {
            std::lock_guard lock(s.mutex);
            s.stopping = true;
        }
        s.wake();
        s.io.join();
    }
    if (s.socket_fd >= 0) {
        ::close(s.socket_fd);
    }
    if (s.wake_fd >= 0) {
        ::close(s.wake_fd);
    }
}

std::string IcmpEchoSocket::unavailable_reason() const {
    return state_->reason;
}

IcmpSocketKind IcmpEchoSocket::opened_kind() const {
    return state_->socket_fd >= 0 ? state_->kind : IcmpSocketKind::Automatic;
}

// Three routes: with no socket or an empty host the request fails through the loop, a dotted IPv4
// literal is queued directly, and any other host is resolved first.
void IcmpEchoSocket::echo(const EchoRequest& request, std::function<void(EchoResult)> done) {
    State& s = *state_;
    if (s.socket_fd < 0) {
        s.finish(std::move(done), {EchoOutcome::Failed, 0});
        return;
    }
    in_addr address{};
    if (::inet_pton(AF_INET, request.host.c_str(), &address) == 1) {
        s.push({request, std::move(done), address});
        return;
    }
    if (request.host.empty()) {
        s.finish(std::move(done), {EchoOutcome::Failed, 0});
        return;
    }
    // A name may take seconds to resolve: its own thread, so that neither the window thread nor
    // the echoes in flight wait for it. The state outlives the thread.
    std::thread([state = state_, request, done = std::move(done)]() mutable {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        std::optional<in_addr> address;
        // Only the first IPv4 address that getaddrinfo returns is used.
        if (::getaddrinfo(request.host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
            address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        }
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        // Through the I/O thread even when the name did not resolve: once the service is gone
        // the push is dropped, and nothing reaches a loop that may be gone too.
        state->push({std::move(request), std::move(done), address});
    }).detach();
}

// Each pass sends what has arrived, ends overdue requests, then sleeps in poll until the nearest
// deadline, a packet, an error-queue entry or a wake.
void IcmpEchoSocket::State::run() {
    for (;;) {
        std::deque<Queued> arrived;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
            // The swap takes the whole inbox under the lock, so sending happens without holding
            // it.
            arrived.swap(inbox);
        }
        for (auto& queued : arrived) {
            send(std::move(queued));
        }
        expire(Clock::now());

        // Stays -1 when nothing is pending, so poll waits until a packet arrives or a wake comes.
        int timeout = -1;
        if (!pending.empty()) {
            const auto next =
                std::min_element(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
                    return a.second.deadline < b.second.deadline;
                })->second.deadline;
            // 999 µs are added before cutting down to whole milliseconds so that poll never
            // returns before the deadline: 2.3 ms left gives 3, whereas 2 would find nothing
            // expired and loop again.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  next - Clock::now() + std::chrono::microseconds(999))
                                  .count();
            // A deadline already past gives 0, so poll returns at once and the next pass expires
            // the request.
            timeout = static_cast<int>(std::max<long long>(wait, 0));
        }
        std::array<pollfd, 2> fds{{{socket_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}}};
        // Any poll failure other than an interrupt starts the next pass at once.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            continue;
        }
        // Reading empties the eventfd counter; otherwise it would stay readable and poll would
        // never sleep.
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto got = ::read(wake_fd, &count, sizeof count);
        }
        // With IP_RECVERR set, entries in the error queue raise POLLERR; they are drained before
        // ordinary packets.
        if ((fds[0].revents & POLLERR) != 0) {
            receive_errors();
        }
        if ((fds[0].revents & POLLIN) != 0) {
            receive();
        }
    }
}

// Either fails the request at once or sends it and records it in pending. Only this thread touches
// pending, so it needs no lock.
void IcmpEchoSocket::State::send(Queued queued) {
    if (!queued.address) {
        finish(std::move(queued.done), {EchoOutcome::Failed, 0});
        return;
    }
    // A sequence number still in flight is never reused, so 40 requests never share one.
    if (pending.size() >= 0xFFFF) {
        finish(std::move(queued.done), {EchoOutcome::Failed, 0});
        return;
    }
    // Zero is never used; next_sequence wraps from 65535 to 0 through uint16 overflow and is then
    // stepped on to 1, past any number still in flight.
    while (next_sequence == 0 || pending.count(next_sequence) != 0) {
        ++next_sequence;
    }
    const std::uint16_t sequence = next_sequence++;

    // TTL is a socket option that holds for every later send, so it is set only when it changes; a
    // failed setsockopt leaves current_ttl as it was, so the next request tries again.
    const int ttl = std::clamp(queued.request.ttl, 1, 255);
    if (ttl != current_ttl && ::setsockopt(socket_fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0) {
        current_ttl = ttl;
    }
    const auto data_bytes =
        static_cast<std::size_t>(std::clamp(queued.request.data_bytes, 0, kMaxDataBytes));
    // Header layout: type at byte 0, code at 1 (zero), checksum at 2, identifier at 4 and sequence
    // at 6, all big-endian.
    std::vector<std::uint8_t> packet(kIcmpHeader + data_bytes);
    packet[0] = kEchoRequest;
    write16(&packet[4], identifier);
    write16(&packet[6], sequence);
    // Data bytes cycle from 0x10 to 0x3F.
    for (std::size_t i = 0; i < data_bytes; ++i) {
        packet[kIcmpHeader + i] = static_cast<std::uint8_t>(0x10 + i % 48);
    }
    // Computed last, over the zero checksum field the vector started with.
    write16(&packet[2], internet_checksum(packet.data(), packet.size()));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = *queued.address;
    const auto sent = Clock::now();
    if (::sendto(socket_fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to) < 0) {
        // No route, or the network refuses at once: nothing can answer.
        finish(std::move(queued.done), {EchoOutcome::NoReply, 0});
        return;
    }
    // A negative time-out counts as zero: the request is sent, then ended as no reply by expire on
    // the same pass of run.
    const auto timeout = std::chrono::milliseconds(std::max(queued.request.timeout_ms, 0));
    pending.emplace(sequence,
                    Pending{*queued.address, sent, sent + timeout, std::move(queued.done)});
}

// Reads until recvfrom fails, which on this non-blocking socket means that nothing more is queued.
void IcmpEchoSocket::State::receive() {
    std::array<std::uint8_t, 2048> buffer{};
    for (;;) {
        sockaddr_in from{};
        socklen_t from_size = sizeof from;
        const auto got = ::recvfrom(socket_fd, buffer.data(), buffer.size(), 0,
                                    reinterpret_cast<sockaddr*>(&from), &from_size);
        if (got < 0) {
            return;
        }
        const auto size = static_cast<std::size_t>(got);
        const std::uint8_t* icmp = buffer.data();
        std::size_t icmp_size = size;
        if (kind == IcmpSocketKind::Raw) {
            // A raw socket hands over the IP header as well.
            if (size < 20) {
                continue;
            }
            // The low nibble of the first byte is the header length in 32-bit words: 0x45 gives 20
            // bytes.
            const std::size_t header = static_cast<std::size_t>(buffer[0] & 0x0F) * 4;
            if (header < 20 || size < header + kIcmpHeader) {
                continue;
            }
            icmp += header;
            icmp_size -= header;
        }
        if (icmp_size < kIcmpHeader) {
            continue;
        }
        const std::uint8_t type = icmp[0];
        if (type == kEchoReply) {
            if (kind == IcmpSocketKind::Raw && read16(icmp + 4) != identifier) {
                continue;  // another program's echo
            }
            // Byte 6 is the sequence number that the request was sent with.
            reply_arrived(read16(icmp + 6), from.sin_addr, true);
        } else if (kind == IcmpSocketKind::Raw &&
                   (type == kDestinationUnreachable || type == kTimeExceeded)) {
            // The error quotes our request: its IP header, then its first eight bytes.
            const std::uint8_t* quoted = icmp + kIcmpHeader;
            const std::size_t quoted_size = icmp_size - kIcmpHeader;
            if (quoted_size < 20) {
                continue;
            }
            const std::size_t header = static_cast<std::size_t>(quoted[0] & 0x0F) * 4;
            // Byte 9 of the quoted header is its protocol; bytes 16 to 19 hold the destination the
            // request went to, which reply_arrived compares with the one it was sent to.
            if (header < 20 || quoted_size < header + kIcmpHeader || quoted[9] != IPPROTO_ICMP) {
                continue;
            }
            const std::uint8_t* request = quoted + header;
            if (request[0] != kEchoRequest || read16(request + 4) != identifier) {
                continue;
            }
            in_addr destination{};
            std::memcpy(&destination, quoted + 16, sizeof destination);
            // false: an error ends the request as NoReply, carrying the time the error took to
            // arrive.
            reply_arrived(read16(request + 6), destination, false);
        }
    }
}

void IcmpEchoSocket::State::receive_errors() {
    // A datagram socket's ICMP errors: the error queue holds our own request (its ICMP header and
    // data) with the destination it was sent to.
    std::array<std::uint8_t, 2048> buffer{};
    std::array<std::uint8_t, 512> control{};
    for (;;) {
        sockaddr_in to{};
        iovec io{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // Read in a loop until the error queue is empty, in the same way as receive.
        const auto got = ::recvmsg(socket_fd, &message, MSG_ERRQUEUE);
        if (got < 0) {
            return;
        }
        bool icmp_error = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
                sock_extended_err error{};
                std::memcpy(&error, CMSG_DATA(c), sizeof error);
                // Only errors that came back as ICMP from the network count; entries of any other
                // origin are taken off the queue and ignored.
                icmp_error = error.ee_origin == SO_EE_ORIGIN_ICMP;
            }
        }
        if (icmp_error && static_cast<std::size_t>(got) >= kIcmpHeader &&
            buffer[0] == kEchoRequest) {
            // Byte 6 of the quoted request is its sequence number; msg_name gave the destination
            // it was sent to.
            reply_arrived(read16(buffer.data() + 6), to.sin_addr, false);
        }
    }
}

// Matches by sequence number and address, then erases the entry before posting the result, so a
// second reply or error for the same sequence finds nothing.
void IcmpEchoSocket::State::reply_arrived(std::uint16_t sequence, in_addr from, bool is_reply) {
    const auto now = Clock::now();
    auto it = pending.find(sequence);
    // A reply from another host than the one asked is not an answer; the request waits on.
    if (it == pending.end() || it->second.address.s_addr != from.s_addr) {
        return;
    }
    if (now > it->second.deadline) {
        return;  // late: expire() reports it as no reply
    }
    // Both outcomes carry the elapsed time: a reply 30 ms after sending gives {Reply, 30}.
    EchoResult result{is_reply ? EchoOutcome::Reply : EchoOutcome::NoReply,
                      elapsed_ms(it->second.sent, now)};
    auto done = std::move(it->second.done);
    pending.erase(it);
    finish(std::move(done), result);
}

// A deadline equal to now counts as expired, while reply_arrived still accepts an answer that
// arrives exactly at the deadline.
void IcmpEchoSocket::State::expire(Clock::time_point now) {
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second.deadline <= now) {
            finish(std::move(it->second.done),
                   {EchoOutcome::NoReply, elapsed_ms(it->second.sent, now)});
            // erase returns the next element, which keeps the walk valid.
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace qor::linux_impl
