#pragma once
// A network namespace that lives as long as the object, so that a failing test still removes
// it; and a way to build an object whose sockets belong to it.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/linux/program_runner.h"

namespace qor::testing {

class ScopedNetworkNamespace {
public:
    ScopedNetworkNamespace() {
        static std::atomic<int> counter{0};
        name_ = "qor-hostnet-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        if (geteuid() != 0) {
            problem_ = "needs root for network namespaces";
            return;
        }
        auto added = linux_impl::run_program({"ip", "netns", "add", name_});
        if (!added || added->exit_code != 0) {
            problem_ = "ip netns is not available here";
            return;
        }
        created_ = true;
    }
    ~ScopedNetworkNamespace() {
        if (created_) {
            linux_impl::run_program({"ip", "netns", "del", name_});
        }
    }
    ScopedNetworkNamespace(const ScopedNetworkNamespace&) = delete;
    ScopedNetworkNamespace& operator=(const ScopedNetworkNamespace&) = delete;

    // Empty when the namespace exists.
    const std::string& problem() const { return problem_; }
    const std::string& name() const { return name_; }

    // Runs `ip -n <namespace> args...`; true on success.
    bool ip(std::vector<std::string> args) {
        args.insert(args.begin(), {"ip", "-n", name_});
        auto result = linux_impl::run_program(args);
        return result && result->exit_code == 0;
    }

    // Calls `make` with this thread inside the namespace, then moves the thread back.
    template <class Make>
    auto inside(Make make) -> decltype(make()) {
        int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        int target = open(("/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        bool entered = home >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
        auto made = entered ? make() : decltype(make()){};
        if (entered) {
            setns(home, CLONE_NEWNET);
        }
        if (home >= 0) {
            close(home);
        }
        if (target >= 0) {
            close(target);
        }
        return made;
    }

private:
    std::string name_;
    std::string problem_;
    bool created_ = false;
};

}  // namespace qor::testing
