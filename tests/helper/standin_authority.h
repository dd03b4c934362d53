#pragma once
// A stand-in for polkit's authority on a private bus: it answers CheckAuthorization for the
// actions and uids the test allows, looking the subject's uid up by its bus name as polkit does,
// and records every question.

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qor::helper_test {

class StandInAuthority {
public:
    explicit StandInAuthority(const std::string& address);
    ~StandInAuthority();

    // Every action of the helper is allowed to `uids` unless `actions` names fewer.
    void allow(std::set<std::string> actions, std::set<uid_t> uids);
    // "KIND NAME ACTION" per question, in order.
    std::vector<std::string> questions();
    // The flags of every question, in order (1: the caller's agent may ask for a password).
    std::vector<std::uint32_t> flags();
    // A refusal says an administrator could allow it (polkit's "challenge"), as polkit answers
    // outside an active session.
    void refuse_with_challenge(bool challenge);

private:
    static int check(sd_bus_message* m, void* self, sd_bus_error* e);
    void serve();

    sd_bus* bus_ = nullptr;
    sd_bus_slot* slot_ = nullptr;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::set<std::string> actions_;
    std::set<uid_t> uids_;
    std::vector<std::string> questions_;
    std::vector<std::uint32_t> flags_;
    bool challenge_ = false;
    std::thread thread_;
};

}  // namespace qor::helper_test
