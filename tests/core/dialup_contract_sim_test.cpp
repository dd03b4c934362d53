/*
 * Runs the shared DialupContract typed suite against the simulated dial-up service on a virtual
 * clock. SimWorld is the world type the suite is given. It exposes the SimDialup and turns each
 * DialScript into a one-line scenario for kServer. It also moves the virtual loop forward to wait
 * or to pass traffic, and it lists any entries or connection records left behind.
 */
#include "shared/dialup_contract.h"
#include "sim/sim_dialup.h"
#include "sim/virtual_event_loop.h"

namespace qor::contract {
namespace {

// The simulated service on the virtual clock: dials decide after 500 ms, traffic flows at
// kSent/kReceived bytes a second.
class SimWorld {
public:
    Dialup& dialup() { return dialup_; }
    VpnStrategy strategy() const { return VpnStrategy::vpnPptpOnly; }
    void script(const DialScript& s) {
        std::string line = "server 10.0.0.1 ";
        switch (s.outcome) {
            case DialScript::Outcome::Connects:
                line +=
                    "connect 500 rate " + std::to_string(kSent) + "/" + std::to_string(kReceived);
                break;
            case DialScript::Outcome::Fails:
                line += "fail " + std::to_string(s.error) + " after 500";
                break;
            case DialScript::Outcome::Undecided:
                line += "never";
                break;
        }
        dialup_.set_script(kServer, sim::parse_dial_scenario(line).servers.at(kServer));
    }
    // One virtual millisecond at a time, so that nothing passes after the awaited moment.
    bool settle(const std::function<bool()>& done) {
        // The cap of 60000 steps gives up after one virtual minute. Pending work runs before each
        // check, so a condition reached at a given moment is seen before the clock moves on.
        for (int ms = 0; ms < 60000; ++ms) {
            loop_.run_until_idle();
            if (done()) {
                return true;
            }
            loop_.advance(1);
        }
        return false;
    }
    // One virtual second passes, so a connected dial moves kSent and kReceived bytes at its
    // scripted rate; the handle is not used.
    void pass_traffic(RasHandle) { loop_.advance(1000); }
    void drop(RasHandle handle) { dialup_.drop(handle); }
    // An empty list means the dial-up layer left nothing behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        if (dialup_.entry_count() != 0) {
            left.push_back(std::to_string(dialup_.entry_count()) + " entries");
        }
        if (dialup_.connection_count() != 0) {
            left.push_back(std::to_string(dialup_.connection_count()) + " connection records");
        }
        return left;
    }

private:
    sim::VirtualEventLoop loop_;
    sim::SimDialup dialup_{loop_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, DialupContract, SimWorld);

}  // namespace
}  // namespace qor::contract
