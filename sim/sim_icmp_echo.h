#pragma once
// ICMP echo on the event loop's clock: each host answers after its scripted delay, loses its
// requests (no reply at the time-out) or does not resolve. Records every request and how many
// were in flight at once, for tests of the speed tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/icmp_echo.h"

namespace qor::sim {

class SimIcmpEcho : public IcmpEcho {
public:
    explicit SimIcmpEcho(EventLoop& loop);

    // --- IcmpEcho
    void echo(const EchoRequest& request, std::function<void(EchoResult)> done) override;
    std::string unavailable_reason() const override { return unavailable_reason_; }

    // --- script
    // `host` answers after `rtt_ms` (no reply when that is past the request's time-out).
    void answer(const std::string& host, std::uint32_t rtt_ms) {
        script_[host] = {Kind::Answer, rtt_ms};
    }
    // `host` never answers: no reply at the time-out.
    void lose(const std::string& host) { script_[host] = {Kind::Lose, 0}; }
    // `host` does not resolve: the echo fails at once (as an empty host always does).
    void unresolvable(const std::string& host) { script_[host] = {Kind::Unresolvable, 0}; }
    // Hosts without a script answer after this delay.
    std::uint32_t default_rtt_ms = 30;
    // Every echo fails, with this reason (as when no ICMP socket may be opened).
    void make_unavailable(std::string reason) { unavailable_reason_ = std::move(reason); }

    // --- records
    std::vector<EchoRequest> sent;
    std::size_t in_flight() const { return due_.size(); }
    std::size_t max_in_flight = 0;

private:
    enum class Kind { Answer, Lose, Unresolvable };
    struct Script {
        Kind kind;
        std::uint32_t rtt_ms;
    };
    struct Due {
        std::function<void(EchoResult)> done;
        EchoResult result;
    };
    void rearm();
    void deliver_due();

    EventLoop& loop_;
    Timer timer_;
    std::uint64_t armed_for_ = 0;  // the tick the timer is due at while enabled
    std::map<std::string, Script> script_;
    std::multimap<std::uint64_t, Due> due_;  // by tick
    std::string unavailable_reason_;
};

}  // namespace qor::sim
