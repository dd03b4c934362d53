/*
 * Each echo is recorded in sent and resolved from the host's script, or else answered after
 * default_rtt_ms. Failures are posted at once; every other result is queued in due_ by the tick it
 * falls due, and one timer is re-armed for the earliest of them. deliver_due takes out every
 * result due by now, re-arms, and then calls the callbacks.
 */
#include "sim/sim_icmp_echo.h"

#include <algorithm>

namespace qor::sim {

SimIcmpEcho::SimIcmpEcho(EventLoop& loop) : loop_(loop), timer_(loop, 1) {
    timer_.set_on_tick([this] { deliver_due(); });
}

void SimIcmpEcho::echo(const EchoRequest& request, std::function<void(EchoResult)> done) {
    sent.push_back(request);
    auto it = script_.find(request.host);
    const Script script = it != script_.end() ? it->second : Script{Kind::Answer, default_rtt_ms};
    if (!unavailable_reason_.empty() || script.kind == Kind::Unresolvable || request.host.empty()) {
        loop_.post([done = std::move(done)] { done({EchoOutcome::Failed, 0}); });
        return;
    }
    const auto timeout = static_cast<std::uint32_t>(std::max(request.timeout_ms, 0));
    EchoResult result{EchoOutcome::NoReply, timeout};
    // A reply slower than the timeout becomes NoReply at the timeout; e.g. rtt 300 with timeout
    // 200 gives NoReply after 200 ms. A negative timeout counts as 0.
    if (script.kind == Kind::Answer && script.rtt_ms <= timeout) {
        result = {EchoOutcome::Reply, script.rtt_ms};
    }
    due_.emplace(loop_.tick_count() + result.rtt_ms, Due{std::move(done), result});
    max_in_flight = std::max(max_in_flight, due_.size());
    rearm();
}

void SimIcmpEcho::rearm() {
    if (due_.empty()) {
        timer_.set_enabled(false);
        return;
    }
    const std::uint64_t now = loop_.tick_count();
    // A reply due now still goes through the loop, never straight back into the caller.
    const std::uint64_t next = std::max(due_.begin()->first, now + 1);
    // The timer is left alone when it already fires no later than needed.
    if (timer_.enabled() && armed_for_ <= next && armed_for_ >= now) {
        return;  // already due in time (perhaps at this very tick)
    }
    armed_for_ = next;
    timer_.set_enabled(false);
    timer_.set_interval(static_cast<int>(next - now));
    timer_.set_enabled(true);
}

void SimIcmpEcho::deliver_due() {
    timer_.set_enabled(false);
    const std::uint64_t now = loop_.tick_count();
    std::vector<Due> ready;
    while (!due_.empty() && due_.begin()->first <= now) {
        ready.push_back(std::move(due_.begin()->second));
        due_.erase(due_.begin());
    }
    // Re-arming before the callbacks lets a callback start a new echo, which re-arms the timer
    // itself.
    rearm();
    for (auto& d : ready) {
        d.done(d.result);
    }
}

}  // namespace qor::sim
