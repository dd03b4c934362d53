// qor-headless: the client without a window. `dial` writes an entry, dials it through the dial-up
// service and reports every event as a line; `connect` runs the client's own login and connect
// procedure against the back end; `restore` only puts back what a killed run left on the host.
// SIGINT, SIGTERM or SIGHUP hangs up and ends the program.

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "connect_command.h"
#include "dial_options.h"
#include "dial_session.h"
#include "platform/linux/file_host_journal.h"
#include "platform/linux/netlink_routing.h"
#include "platform/linux/realtime_event_loop.h"
#include "programs/common/make_dialup.h"
#include "programs/common/put_host_back.h"
#include "restore_command.h"

namespace {

int run_dial(int argc, char** argv) {
    using namespace qor;
    std::string error;
    const auto options = headless::parse_dial_options(argc, argv, error);
    if (!options) {
        std::cerr << "qor-headless: " << error << "\n" << headless::dial_usage();
        return headless::kUsage;
    }
    linux_impl::RealtimeEventLoop loop;
    // Before the dial-up layer starts its threads, so they inherit the blocked signals.
    loop.quit_on_signals();
    linux_impl::DialupSettings settings;
    settings.sim_scenario_file = options->sim_scenario;
    if (!options->phonebook_dir.empty()) {
        settings.pppd.phonebook_dir = options->phonebook_dir;
    }
    if (!options->pppd_program.empty()) {
        settings.pppd.pppd_program = options->pppd_program;
    }
    // A real dial keeps its server's route around the tunnel in the host's table, and writes
    // every change to the host into the journal beside its phonebook first.
    linux_impl::NetlinkRouting routing;
    std::unique_ptr<linux_impl::FileHostJournal> journal;
    if (options->service != "sim") {
        journal = std::make_unique<linux_impl::FileHostJournal>(
            (std::filesystem::path(settings.pppd.phonebook_dir).parent_path() / "journal")
                .string());
        // What a killed run left behind goes first.
        linux_impl::put_host_back(*journal, routing);
    }
    std::unique_ptr<Dialup> dialup;
    try {
        dialup = linux_impl::make_dialup(options->service, settings, loop, routing, journal.get());
    } catch (const std::exception& e) {
        std::cerr << "qor-headless: " << e.what() << "\n";
        return headless::kUsage;
    }
    headless::DialSession session(loop, *dialup, *options, std::cout);
    if (session.start()) {
        loop.run_until([&] { return session.done(); });
    }
    session.finish();
    // Notifications the hang-up queued must not outlive the session's output.
    loop.process_pending();
    std::cout << "EXIT " << session.exit_status() << std::endl;
    return session.exit_status();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << qor::headless::dial_usage() << "\n"
                  << qor::headless::connect_usage() << "\n"
                  << qor::headless::restore_usage();
        return 0;
    }
    if (command == "--version") {
        std::cout << "qor-headless " << QOR_VERSION << "\n";
        return 0;
    }
    const auto asks_help = [&] {
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                return true;
            }
        }
        return false;
    };
    if (command == "dial" && asks_help()) {
        std::cout << qor::headless::dial_usage();
        return 0;
    }
    if (command == "connect" && asks_help()) {
        std::cout << qor::headless::connect_usage();
        return 0;
    }
    if (command == "restore" && asks_help()) {
        std::cout << qor::headless::restore_usage();
        return 0;
    }
    if (command == "restore" && argc == 2) {
        return qor::headless::run_restore();
    }
    if (argc >= 2 && std::string(argv[1]) == "dial") {
        return run_dial(argc - 2, argv + 2);
    }
    if (argc >= 2 && std::string(argv[1]) == "connect") {
        return qor::headless::run_connect(argc - 2, argv + 2);
    }
    std::cerr << qor::headless::dial_usage() << "\n"
              << qor::headless::connect_usage() << "\n"
              << qor::headless::restore_usage();
    return qor::headless::kUsage;
}
