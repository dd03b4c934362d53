#pragma once
// System services through systemd's systemctl, run directly without a shell. Only plain unit
// names reach its command line, so no name can become an option or a second command.

#include <string>

#include "platform/system_services.h"

namespace qor::linux_impl {

// Letters, digits and ":_.@-" only, at most 255 characters, not starting with "-".
bool valid_unit_name(const text& name);

class SystemctlServices : public SystemServices {
public:
    explicit SystemctlServices(std::string systemctl = "systemctl")
        : systemctl_(std::move(systemctl)) {}

    bool available() override;
    bool exists(const text& name) override;
    bool start(const text& name) override;
    bool stop(const text& name) override;
    ServiceState status(const text& name) override;

private:
    std::optional<int> run(const std::string& verb, const text& name,
                           std::string* output = nullptr);
    std::string systemctl_;
};

}  // namespace qor::linux_impl
