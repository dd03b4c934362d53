#include "dial_command.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "dial_options.h"
#include "dial_session.h"
#include "platform/linux/realtime_event_loop.h"
#include "programs/common/host_platform.h"
#include "programs/common/put_host_back.h"

namespace qor::test_mode {

int run_dial(int argc, char** argv) {
    std::string error;
    const auto options = parse_dial_options(argc, argv, error);
    if (!options) {
        std::cerr << "qorctl: " << error << "\n" << dial_usage();
        return kUsage;
    }
    linux_impl::RealtimeEventLoop loop;
    // Before the dial-up layer starts its threads, so they inherit the blocked signals.
    loop.quit_on_signals();
    linux_impl::HostPlatformOptions host_options;
    host_options.dialup = options->service;
    // "pppd" dials in this process whoever runs it: the suites start the test mode as root, and
    // as a user the dial goes through the helper only when asked with "helper".
    host_options.running_as_root = true;
    host_options.dialup_settings.sim_scenario_file = options->sim_scenario;
    if (!options->phonebook_dir.empty()) {
        host_options.dialup_settings.pppd.phonebook_dir = options->phonebook_dir;
    }
    if (!options->pppd_program.empty()) {
        host_options.dialup_settings.pppd.pppd_program = options->pppd_program;
    }
    // A real dial keeps its server's route around the tunnel in the host's table, and writes
    // every change to the host into the journal beside its phonebook first.
    std::unique_ptr<linux_impl::HostPlatform> host;
    try {
        host = std::make_unique<linux_impl::HostPlatform>(loop, host_options);
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kUsage;
    }
    if (!host->simulated() && !host->through_helper()) {
        // What a killed run left behind goes first.
        linux_impl::put_host_back(host->journal(), host->routing());
    }
    DialSession session(loop, host->dialup(), *options, std::cout);
    if (session.start()) {
        loop.run_until([&] { return session.done(); });
    }
    session.finish();
    // Notifications the hang-up queued must not outlive the session's output.
    loop.process_pending();
    std::cout << "EXIT " << session.exit_status() << std::endl;
    return session.exit_status();
}

}  // namespace qor::test_mode
