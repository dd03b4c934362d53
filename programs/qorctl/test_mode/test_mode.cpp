/*
 * Dispatches the subcommand named by argv[0] to dial, connect or restore. For help it prints every
 * usage and returns 0; for anything unrecognised it prints them to stderr and returns kUsage.
 */
#include "test_mode.h"

#include <iostream>
#include <string>

#include "connect_command.h"
#include "dial_command.h"
#include "dial_options.h"
#include "dial_session.h"
#include "restore_command.h"

namespace qor::test_mode {

namespace {

void print_usages(std::ostream& out) {
    out << dial_usage() << "\n" << connect_usage() << "\n" << restore_usage();
}

bool asks_help(int argc, char** argv) {
    // The loop starts at 1 so the command name is not checked. A -h anywhere after the command
    // wins over running it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return true;
        }
    }
    return false;
}

}  // namespace

int run_test_mode(int argc, char** argv) {
    const std::string command = argc >= 1 ? argv[0] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        print_usages(std::cout);
        return 0;
    }
    if (command == "dial") {
        if (asks_help(argc, argv)) {
            std::cout << dial_usage();
            return 0;
        }
        // The command name is dropped, so the command's parser sees only its options.
        return run_dial(argc - 1, argv + 1);
    }
    if (command == "connect") {
        if (asks_help(argc, argv)) {
            std::cout << connect_usage();
            return 0;
        }
        return run_connect(argc - 1, argv + 1);
    }
    if (command == "restore") {
        if (asks_help(argc, argv)) {
            std::cout << restore_usage();
            return 0;
        }
        // restore takes no options: any argument falls through to the usage text and kUsage.
        if (argc == 1) {
            return run_restore();
        }
    }
    print_usages(std::cerr);
    return kUsage;
}

}  // namespace qor::test_mode
