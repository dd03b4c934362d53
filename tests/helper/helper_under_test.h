#pragma once
// qor-helperd's facilities over stand-ins, served on a private bus from a thread of their own
// (the helper's window thread). The stand-ins belong to that thread: a test reads or arranges
// them through on_helper().

#include <systemd/sd-bus.h>

#include <future>
#include <memory>
#include <thread>

#include "helper/helper_daemon.h"
#include "platform/linux/realtime_event_loop.h"
#include "sim/memory_dns_servers.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_dialup.h"
#include "sim/sim_processes.h"

namespace qor::helper_test {

// The one service the helper lets the L2TP preparation start and stop here.
inline constexpr char kPreparedService[] = "xl2tpd";

struct HelperStandIns {
    explicit HelperStandIns(EventLoop& loop, sim::DialScenario scenario)
        : dialup(loop, std::move(scenario)) {}
    sim::SimDialup dialup;
    sim::MemoryRoutingTable routing;
    sim::MemoryDnsServers dns;
    sim::SimServices services;
};

class HelperUnderTest {
public:
    HelperUnderTest(const std::string& address, sim::DialScenario scenario);
    ~HelperUnderTest();

    // False when the helper could not take its name on the bus.
    bool serving() const { return serving_; }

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
    linux_impl::RealtimeEventLoop loop_;
    std::unique_ptr<HelperStandIns> host_;
    sd_bus* bus_ = nullptr;
    bool serving_ = false;
    std::thread thread_;
};

}  // namespace qor::helper_test
