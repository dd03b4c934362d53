#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/pppd/pppd_dialup.h"
#include "platform/linux/pppd/pppd_entry_files.h"
#include "platform/linux/process_group.h"
#include "shared/dialup_contract.h"
#include "sim/memory_routing_table.h"
#include "sim/virtual_event_loop.h"
#include "temp_folder.h"

namespace qor::contract {
namespace {

namespace fs = std::filesystem;

// The pppd layer in a temporary folder, dialling the stand-in pppd (as pppd itself for PPTP,
// as xl2tpd and the pppd under it for L2TP), which fakes the interface's counters.
template <VpnStrategy Protocol>
class PppdWorld {
public:
    static constexpr VpnStrategy kProtocol = Protocol;

    PppdWorld() {
        fs::create_directories(sys_path());
        settings_.phonebook_dir = folder_.file("peers");
        settings_.pppd_program = QOR_FAKE_PPPD;
        settings_.xl2tpd_program = QOR_FAKE_PPPD;
        settings_.net_class_dir = sys_path();
        settings_.ppp_device = "/dev/null";
        settings_.require_root = false;
        settings_.poll_interval_ms = 10;
        ::setenv("QOR_FAKE_SYS", sys_path().c_str(), 1);
        ::unsetenv("QOR_FAKE_PPPD_RECORD");
        // Built only after settings_ and the environment are filled in, since the settings are
        // handed over at construction.
        dialup_ = std::make_unique<linux_impl::PppdDialup>(loop_, settings_, routes_);
    }
    ~PppdWorld() {
        dialup_.reset();
        ::unsetenv("QOR_FAKE_PPPD_SCENARIO");
        ::unsetenv("QOR_FAKE_PPPD_LOG");
        ::unsetenv("QOR_FAKE_SYS");
    }

    Dialup& dialup() { return *dialup_; }
    VpnStrategy strategy() const { return Protocol; }
    void script(const DialScript& s) {
        std::string scenario;
        std::string log;
        switch (s.outcome) {
            case DialScript::Outcome::Connects:
                // Names kInterface, the same interface whose counter files pass_traffic writes.
                scenario = "up " + kInterface + " 10.9.0.2 10.9.0.1";
                break;
            case DialScript::Outcome::Undecided:
                scenario = "exit 19 after 100000";
                break;
            case DialScript::Outcome::Fails:
                // pppd logs before it ends; under xl2tpd the log is all the layer learns.
                if (s.error == ras_error::AuthenticationFailure) {
                    scenario = "exit 19";
                    log = "MS-CHAP authentication failed: E=691 Authentication failure\n";
                } else if (s.error == ras_error::VpnFailed) {
                    scenario = "exit 8";
                    log = "Connect script failed\n";
                } else {
                    // Fails the test, but still falls through to set an empty scenario and log.
                    ADD_FAILURE() << "the stand-in pppd has no script for " << s.error;
                }
                break;
        }
        ::setenv("QOR_FAKE_PPPD_SCENARIO", scenario.c_str(), 1);
        ::setenv("QOR_FAKE_PPPD_LOG", log.c_str(), 1);
        // Each scripted dial starts its interface counters from zero.
        sent_ = received_ = 0;
    }
    // Real child processes run: wait in real time, bounded.
    bool settle(const std::function<bool()>& done) {
        // Up to 1000 rounds of 5 ms, so about five seconds in all. Each round runs the virtual
        // loop until idle before checking.
        for (int waited = 0; waited < 5000; waited += 5) {
            loop_.run_until_idle();
            if (done()) {
                return true;
            }
            ::usleep(5000);
        }
        return false;
    }
    void pass_traffic(RasHandle) {
        // The counters accumulate like the kernel's totals: after two calls, tx_bytes holds 2 *
        // kSent.
        sent_ += kSent;
        received_ += kReceived;
        const std::string stats = sys_path() + "/" + kInterface + "/statistics/";
        std::ofstream(stats + "tx_bytes") << sent_ << "\n";
        std::ofstream(stats + "rx_bytes") << received_ << "\n";
    }
    // Ends the link from outside by signalling the process the dial-up layer reports for this
    // handle.
    void drop(RasHandle handle) { ::kill(dialup_->process_of(handle), SIGHUP); }
    // Files in the phonebook folder besides the shared up and down scripts, and processes still
    // running one of its files.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> left;
        for (const auto& file : fs::directory_iterator(settings_.phonebook_dir)) {
            const std::string name = file.path().filename();
            if (name != linux_impl::kUpScriptName && name != linux_impl::kDownScriptName) {
                left.push_back(name);
            }
        }
        // Only numeric /proc entries are processes. Any process whose command line mentions a path
        // inside the phonebook folder counts as a leftover.
        for (const auto& process : fs::directory_iterator("/proc")) {
            const std::string pid = process.path().filename();
            if (pid.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream in(process.path() / "cmdline", std::ios::binary);
            std::ostringstream command;
            command << in.rdbuf();
            // The trailing slash keeps the folder's own name from matching.
            if (command.str().find(settings_.phonebook_dir + "/") != std::string::npos) {
                left.push_back("process " + pid);
            }
        }
        return left;
    }

private:
    inline static const std::string kInterface = "ppp6";
    std::string sys_path() const { return folder_.file("sys"); }

    testing::TempFolder folder_;
    sim::VirtualEventLoop loop_;
    linux_impl::PppdSettings settings_;
    sim::MemoryRoutingTable routes_;
    std::unique_ptr<linux_impl::PppdDialup> dialup_;
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
};

using Worlds =
    ::testing::Types<PppdWorld<VpnStrategy::vpnPptpOnly>, PppdWorld<VpnStrategy::vpnL2tpOnly>>;
struct ProtocolName {
    template <class World>
    static std::string GetName(int) {
        // Gives the instantiated tests readable names instead of type indices.
        return World::kProtocol == VpnStrategy::vpnL2tpOnly ? "L2tp" : "Pptp";
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Pppd, DialupContract, Worlds, ProtocolName);

}  // namespace
}  // namespace qor::contract
