// The dial-up contract through the helper: the client's HelperDialup on a private bus, the
// helper over the simulated service. The simulated service runs on a virtual clock on the
// helper's thread; each virtual millisecond is followed by a round trip to the helper, which
// brings every state the helper sent before it, so nothing passes after the awaited moment.

#include "helper_fixture.h"
#include "shared/dialup_contract.h"
#include "sim/sim_dial_scenario.h"

namespace qor::contract {
namespace {

using helper_test::DialClock;
using helper_test::HelperStandIns;

class HelperWorld {
public:
    Dialup& dialup() { return dialup_; }
    VpnStrategy strategy() const { return VpnStrategy::vpnPptpOnly; }
    void script(const DialScript& s) {
        std::string line = "server 10.0.0.1 ";
        switch (s.outcome) {
            case DialScript::Outcome::Connects:
                line +=
                    "connect 20 rate " + std::to_string(kSent) + "/" + std::to_string(kReceived);
                break;
            case DialScript::Outcome::Fails:
                line += "fail " + std::to_string(s.error) + " after 20";
                break;
            case DialScript::Outcome::Undecided:
                line += "never";
                break;
        }
        const auto script = sim::parse_dial_scenario(line).servers.at(kServer);
        helper_.on_helper([&](HelperStandIns& h) { h.dialup.set_script(kServer, script); });
    }
    bool settle(const std::function<bool()>& done) {
        for (int ms = 0; ms < 5000; ++ms) {
            hear_the_helper();
            if (done()) {
                return true;
            }
            helper_.on_helper([](HelperStandIns& h) {
                h.dial_clock.run_until_idle();
                h.dial_clock.advance(1);
                h.dial_clock.run_until_idle();
            });
        }
        return false;
    }
    void pass_traffic(RasHandle) {
        helper_.on_helper([](HelperStandIns& h) { h.dial_clock.advance(1000); });
    }
    void drop(RasHandle handle) {
        helper_.on_helper([&](HelperStandIns& h) { h.dialup.drop(handle); });
    }
    std::vector<std::string> leftovers() {
        return helper_.on_helper([](HelperStandIns& h) {
            std::vector<std::string> left;
            if (h.dialup.entry_count() != 0) {
                left.push_back(std::to_string(h.dialup.entry_count()) + " entries");
            }
            if (h.dialup.connection_count() != 0) {
                left.push_back(std::to_string(h.dialup.connection_count()) + " connections");
            }
            if (!h.journal.changes.empty()) {
                left.push_back(std::to_string(h.journal.changes.size()) + " journal entries");
            }
            return left;
        });
    }

private:
    // The helper answers in order: its states sent before this reply are in by now.
    void hear_the_helper() {
        connection_.call("org.freedesktop.DBus.Peer", "Ping", "");
        loop_.process_pending();
    }

    helper_test::PrivateBus bus_;
    helper_test::StandInAuthority authority_{bus_.address()};
    helper_test::HelperUnderTest helper_{bus_.address(), sim::DialScenario{}, DialClock::Virtual};
    linux_impl::RealtimeEventLoop loop_;
    helper_bus::HelperConnection connection_{loop_, bus_.address()};
    helper_bus::HelperDialup dialup_{connection_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(ThroughTheHelper, DialupContract, HelperWorld);

}  // namespace
}  // namespace qor::contract
