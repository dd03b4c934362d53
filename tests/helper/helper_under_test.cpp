#include "helper_under_test.h"

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_test {

HelperUnderTest::HelperUnderTest(const std::string& address, sim::DialScenario scenario,
                                 DialClock clock,
                                 const std::function<void(HelperStandIns&)>& before_start)
    : host_(std::make_unique<HelperStandIns>(loop_, std::move(scenario), clock)) {
    // These are seeded before before_start runs, so a test hook can still change them.
    host_->services.known[u"xl2tpd"] = ServiceState::Stopped;
    host_->services.known[u"ssh"] = ServiceState::Running;
    if (before_start) {
        before_start(*host_);
    }
    // On either failure no thread starts and serving_ stays false, and the destructor's joinable
    // check covers that.
    if (sd_bus_new(&bus_) < 0) {
        return;
    }
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) {
        return;
    }
    std::promise<bool> started;
    auto ready = started.get_future();
    // Taking `started` by reference holds up only because ready.get() below waits until the thread
    // has set it.
    thread_ = std::thread([this, &started] {
        HelperStandIns& h = *host_;
        run_daemon(h, started);
        // The daemon has stopped; the stand-ins still hold what its stop left.
        if (after_stop_) {
            after_stop_(h);
        }
    });
    serving_ = ready.get();
}

void HelperUnderTest::run_daemon(HelperStandIns& h, std::promise<bool>& started) {
    helper::HelperDaemon daemon(bus_, loop_,
                                {h.dialup,
                                 h.routing,
                                 h.dns,
                                 h.services,
                                 {kPreparedService},
                                 h.journal,
                                 h.tunnel_dns,
                                 h.ipv6_guard,
                                 h.machine_store,
                                 [&h] { return h.host_dials_l2tp; },
                                 &h.leftovers});
    const bool ok = daemon.start(helper_bus::kService) >= 0;
    started.set_value(ok);
    if (ok) {
        // The predicate never holds, so the loop ends only through request_quit from the
        // destructor.
        loop_.run_until([] { return false; });
    }
}

HelperUnderTest::~HelperUnderTest() {
    loop_.request_quit();
    if (thread_.joinable()) {
        thread_.join();
    }
    sd_bus_flush_close_unref(bus_);
}

}  // namespace qor::helper_test
