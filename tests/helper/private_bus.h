#pragma once
// A bus daemon of the test's own, on a socket in a scratch folder, that every uid of the machine
// may join (so that a second user can be tried when the test runs as root).

#include <sys/types.h>

#include <string>

namespace qor::helper_test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace qor::helper_test
