#pragma once
// Runs the qorctl program as a user would: arguments, text on standard input, and its standard
// output, standard error and exit status read back separately. A long-running command (connect)
// can be started and ended from the test.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

struct CtlResult {
    int status = -1;  // -1: still running at the limit (then killed)
    std::string out;
    std::string err;
};

class QorctlRunner {
public:
    // `folder`: where the inputs and outputs of each run are kept.
    explicit QorctlRunner(std::filesystem::path folder) : folder_(std::move(folder)) {}

    CtlResult run(const std::vector<std::string>& args, const std::string& input = "",
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

    // A run started in the background.
    struct Started {
        pid_t pid = -1;
        std::filesystem::path out;
        std::filesystem::path err;
    };
    Started start(const std::vector<std::string>& args, const std::string& input = "");
    // Waits for a started run to end (killing it at the limit) and collects what it printed.
    static CtlResult finish(const Started& run,
                            std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
    std::filesystem::path file(const char* what) const;
    std::filesystem::path folder_;
    int runs_ = 0;
};

}  // namespace qor::test
