#pragma once
// qor-helperd's facilities over stand-ins, served on a private bus from a thread of their own
// (the helper's window thread). The stand-ins belong to that thread: a test reads or arranges
// them through on_helper().

#include <systemd/sd-bus.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "helper/helper_daemon.h"
#include "platform/linux/realtime_event_loop.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_host_journal.h"
#include "sim/memory_routing_table.h"
#include "sim/memory_store.h"
#include "sim/sim_dialup.h"
#include "sim/sim_host_leftovers.h"
#include "sim/sim_ipv6_guard.h"
#include "sim/sim_processes.h"
#include "sim/sim_tunnel_dns.h"
#include "sim/virtual_event_loop.h"

namespace qor::helper_test {

// The one service the helper lets the L2TP preparation start and stop here.
inline constexpr char kPreparedService[] = "xl2tpd";

// Which clock the simulated dial-up runs on: the helper's real one, or a virtual one that only
// the test moves (on the helper's thread, through on_helper).
enum class DialClock { Real, Virtual };

struct HelperStandIns {
    HelperStandIns(EventLoop& real_loop, sim::DialScenario scenario, DialClock clock)
        : dialup(clock == DialClock::Real ? real_loop : dial_clock, std::move(scenario)) {}
    sim::VirtualEventLoop dial_clock;
    sim::SimDialup dialup;
    sim::MemoryRoutingTable routing;
    sim::MemoryDnsServers dns;
    sim::SimServices services;
    sim::MemoryHostJournal journal;
    sim::SimTunnelDns tunnel_dns;
    sim::SimIpv6Guard ipv6_guard;
    sim::MemoryStore machine_store;
    bool host_dials_l2tp = true;
    sim::SimHostLeftovers leftovers;
};

class HelperUnderTest {
public:
    // `before_start` arranges the stand-ins before the helper starts (a journal an earlier
    // helper left, say).
    HelperUnderTest(const std::string& address, sim::DialScenario scenario,
                    DialClock clock = DialClock::Real,
                    const std::function<void(HelperStandIns&)>& before_start = {});
    ~HelperUnderTest();

    // False when the helper could not take its name on the bus.
    bool serving() const { return serving_; }

    // Runs on the helper's thread once its daemon has stopped, before the stand-ins go: what a
    // stopped helper left on the host.
    void after_stop(std::function<void(HelperStandIns&)> look) { after_stop_ = std::move(look); }

    // Runs `f` on the helper's thread, between two bus messages, and returns what it returned.
    template <typename F>
    auto on_helper(F f) -> decltype(f(std::declval<HelperStandIns&>())) {
        using R = decltype(f(std::declval<HelperStandIns&>()));
        std::packaged_task<R()> task([&] { return f(*host_); });
        auto result = task.get_future();
        loop_.post([&task] { task(); });
        return result.get();
    }

private:
    void run_daemon(HelperStandIns& h, std::promise<bool>& started);

    linux_impl::RealtimeEventLoop loop_;
    std::function<void(HelperStandIns&)> after_stop_;
    std::unique_ptr<HelperStandIns> host_;
    sd_bus* bus_ = nullptr;
    bool serving_ = false;
    std::thread thread_;
};

}  // namespace qor::helper_test
