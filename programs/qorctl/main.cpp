// qorctl: the command-line front end of the client, over the same core, settings store and
// remembered login as the desktop client. `qorctl test ...` is its test mode (test_mode/), which
// takes its own options and leaves the user's settings alone.

#include <iostream>
#include <string>

#include "commands.h"
#include "ctl_options.h"
#include "exit_codes.h"
#include "test_mode.h"
#include "wire/deployment.h"

int main(int argc, char** argv) {
    using namespace qor;
    using namespace qor::ctl;
    if (argc >= 2 && std::string(argv[1]) == "test") {
        return qor::test_mode::run_test_mode(argc - 2, argv + 2);
    }
    std::string error;
    const auto options = parse_ctl_options(argc - 1, argv + 1, error);
    if (!options) {
        std::cerr << "qorctl: " << error << "\n" << kCtlUsage << kExitCodeHelp;
        return kUsage;
    }
    switch (options->command) {
        case Command::Help:
            std::cout << kCtlUsage << kExitCodeHelp;
            return kOk;
        case Command::Version:
            std::cout << "qorctl " << QOR_VERSION << "\n";
            return kOk;
        case Command::Status:
            return run_status(*options);
        case Command::Disconnect:
            return run_disconnect(*options);
        case Command::Autostart:
            return run_autostart(*options);
        default:
            break;
    }
    const auto deployment = deployment_from_args(argc, argv, &error);
    if (!deployment) {
        std::cerr << "qorctl: " << error << "\n";
        return kUsage;
    }
    try {
        if (options->command == Command::Connect) {
            return run_connect(*options, *deployment);
        }
        return run_catalogue_command(*options, *deployment);
    } catch (const std::exception& e) {
        std::cerr << "qorctl: " << e.what() << "\n";
        return kFailed;
    }
}
