/*
 * Runs systemctl verbs on unit names that first pass a character check, and turns each run's exit
 * code into the answer of the public method that asked. `run` builds the argument list as the
 * program, `--no-ask-password`, the verb, `--` and the name, and returns nullopt when the name is
 * refused or the program cannot be run. Otherwise it returns the exit code and, if asked, the
 * printed output.
 */
#include "platform/linux/systemctl_services.h"

#include "platform/linux/program_runner.h"

namespace qor::linux_impl {

bool valid_unit_name(const text& name) {
    // An empty, overlong or dash-led name is refused before its characters are looked at, because
    // a leading dash would read as an option.
    if (name.empty() || name.size() > 255 || name.front() == u'-') {
        return false;
    }
    for (const char16_t c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u':' || c == u'_' || c == u'.' ||
                           c == u'@' || c == u'-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// A nullopt result means the name was refused or the program could not be run. Any number means
// systemctl did run, whatever that number is.
std::optional<int> SystemctlServices::run(const std::string& verb, const text& name,
                                          std::string* output) {
    if (!valid_unit_name(name)) {
        return std::nullopt;
    }
    // "--" ends the options: the unit name is never read as one.
    const auto result = run_program({systemctl_, "--no-ask-password", verb, "--", to_utf8(name)});
    if (!result) {
        return std::nullopt;
    }
    if (output != nullptr) {
        *output = result->output;
    }
    return result->exit_code;
}

bool SystemctlServices::available() {
    return !find_program(systemctl_).empty();
}

bool SystemctlServices::exists(const text& name) {
    std::string output;
    const auto code = run("show", name, &output);
    // systemctl shows every name, known or not; an unknown one has LoadState=not-found.
    return code == 0 && output.find("LoadState=not-found") == std::string::npos &&
           output.find("LoadState=") != std::string::npos;
}

bool SystemctlServices::start(const text& name) {
    return run("start", name) == 0;
}

bool SystemctlServices::stop(const text& name) {
    return run("stop", name) == 0;
}

ServiceState SystemctlServices::status(const text& name) {
    // is-active exits 0 only for an active unit, so any other code reads as Stopped. A refused
    // name or a failed run reads as Unknown.
    const auto code = run("is-active", name);
    if (!code) {
        return ServiceState::Unknown;
    }
    return *code == 0 ? ServiceState::Running : ServiceState::Stopped;
}

}  // namespace qor::linux_impl
