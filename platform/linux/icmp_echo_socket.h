#pragma once
// ICMP echo over one socket shared by every request in flight, served by one I/O thread.
// Without privileges it uses an ICMP datagram socket, which the kernel allows to the groups in
// net.ipv4.ping_group_range; as root (or with CAP_NET_RAW) a raw socket also serves. Requests
// carry one identifier and a sequence number each, so replies are matched to their request
// whatever their order; replies from another host, late replies and ICMP errors end a request
// as no reply.

#include <memory>
#include <string>

#include "platform/icmp_echo.h"

namespace qor {
class EventLoop;
}

namespace qor::linux_impl {

enum class IcmpSocketKind {
    Automatic,  // a datagram socket, else a raw one
    Datagram,
    Raw,
};

class IcmpEchoSocket : public IcmpEcho {
public:
    // Opens the socket here, in the calling thread's network namespace; results are posted to
    // `loop`.
    explicit IcmpEchoSocket(EventLoop& loop, IcmpSocketKind kind = IcmpSocketKind::Automatic);
    ~IcmpEchoSocket() override;
    IcmpEchoSocket(const IcmpEchoSocket&) = delete;
    IcmpEchoSocket& operator=(const IcmpEchoSocket&) = delete;

    void echo(const EchoRequest& request, std::function<void(EchoResult)> done) override;
    std::string unavailable_reason() const override;

    // The kind of socket that was opened; Automatic when none could be.
    IcmpSocketKind opened_kind() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace qor::linux_impl
