#pragma once
// ICMP echo as the speed tests need it: one echo request to one host, answered with the
// round-trip time or with no reply. Results come back on the window thread, so a caller may
// change its windows' data from the completion directly.

#include <cstdint>
#include <functional>
#include <string>

namespace qor {

struct EchoRequest {
    // An IPv4 address or a host name.
    std::string host;
    int data_bytes = 56;
    int ttl = 64;
    int timeout_ms = 4000;
};

enum class EchoOutcome {
    Reply,    // answered within the time-out
    NoReply,  // time-out, a late reply, or an ICMP error (unreachable, TTL exceeded)
    Failed,   // nothing was sent: the host does not resolve, or no ICMP socket may be opened
};

struct EchoResult {
    EchoOutcome outcome = EchoOutcome::NoReply;
    // Whole milliseconds from send to reply (fractions cut off); for NoReply the time waited.
    std::uint32_t rtt_ms = 0;
};

class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;

    // Sends one echo request; `done` runs exactly once, on the window thread (posted through the
    // event loop), unless the service is destroyed first. Any number may be in flight.
    virtual void echo(const EchoRequest& request, std::function<void(EchoResult)> done) = 0;

    // Why no echo can be sent on this host (no ICMP socket may be opened), in English; empty
    // while echoes work or before the first one was tried.
    virtual std::string unavailable_reason() const = 0;
};

}  // namespace qor
