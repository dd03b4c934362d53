#pragma once
// Runs a helper program directly, without a shell, so that no argument is ever parsed as shell
// syntax.

#include <optional>
#include <string>
#include <vector>

namespace qor::linux_impl {

struct ProgramResult {
    int exit_code = -1;  // -1 when the program died from a signal
    std::string output;  // standard output; standard error is discarded
};

// `argv[0]` is looked up in PATH unless it holds a "/". `input` goes to standard input.
// nullopt when the program could not be started.
std::optional<ProgramResult> run_program(const std::vector<std::string>& argv,
                                         const std::string& input = {});

// The full path of `name` found in PATH (or `name` itself when it holds a "/" and is
// executable); empty when there is none.
std::string find_program(const std::string& name);

}  // namespace qor::linux_impl
