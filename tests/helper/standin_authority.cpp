/*
 * Answers polkit's CheckAuthorization on a private bus. The constructor registers the method at
 * polkit's object path, takes polkit's well-known name, and starts a thread that serves the bus.
 * check() runs on that thread and reads the subject's kind and its "name" detail, the action id
 * and the flags. It asks the bus daemon for that name's uid and records the question under mutex_.
 * The other members read or change allow, questions, flags and challenge under the same mutex. The
 * destructor wakes the thread through a pipe, joins it, and only then releases the bus.
 */
#include "standin_authority.h"

#include <poll.h>
#include <unistd.h>

#include "platform/helper/helper_bus_api.h"

namespace qor::helper_test {

StandInAuthority::StandInAuthority(const std::string& address) {
    // By default the three helper actions are allowed to the test's own effective uid.
    actions_ = {helper_bus::kActionConnect, helper_bus::kActionRoutesDns, helper_bus::kActionL2tp};
    uids_ = {::geteuid()};
    // An early return leaves thread_ unstarted, so the destructor skips the wake and the join.
    if (::pipe(wake_) != 0 || sd_bus_new(&bus_) < 0) {
        return;
    }
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    // The table is static because sd-bus uses it for as long as the object stays registered. Its
    // signature is subject, action id, details, flags and cancellation id.
    static const sd_bus_vtable table[] = {SD_BUS_VTABLE_START(0),
                                          SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us",
                                                        "(bba{ss})", &StandInAuthority::check, 0),
                                          SD_BUS_VTABLE_END};
    if (sd_bus_start(bus_) < 0 ||
        sd_bus_add_object_vtable(bus_, &slot_, "/org/freedesktop/PolicyKit1/Authority",
                                 "org.freedesktop.PolicyKit1.Authority", table, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.PolicyKit1", 0) < 0) {
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

StandInAuthority::~StandInAuthority() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void StandInAuthority::allow(std::set<std::string> actions, std::set<uid_t> uids) {
    std::lock_guard lock(mutex_);
    actions_ = std::move(actions);
    uids_ = std::move(uids);
}

std::vector<std::string> StandInAuthority::questions() {
    std::lock_guard lock(mutex_);
    return questions_;
}

std::vector<std::uint32_t> StandInAuthority::flags() {
    std::lock_guard lock(mutex_);
    return flags_;
}

void StandInAuthority::refuse_with_challenge(bool challenge) {
    std::lock_guard lock(mutex_);
    challenge_ = challenge;
}

void StandInAuthority::serve() {
    for (;;) {
        // All queued messages are handled before blocking, and the flush sends the replies they
        // produced.
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        sd_bus_flush(bus_);
        // The poll blocks until the bus has input or the destructor writes its wake byte, and that
        // byte ends the loop.
        pollfd fds[2] = {{sd_bus_get_fd(bus_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents != 0) {
            return;
        }
    }
}

int StandInAuthority::check(sd_bus_message* m, void* self_ptr, sd_bus_error*) {
    auto& self = *static_cast<StandInAuthority*>(self_ptr);
    const char* kind = nullptr;
    std::string name;
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_STRUCT, "sa{sv}");
    if (r >= 0) {
        r = sd_bus_message_read(m, "s", &kind);
    }
    if (r >= 0) {
        r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{sv}");
    }
    // Entering a dict entry returns 0 once the entries run out, which ends the loop.
    while (r >= 0 && sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = nullptr;
        r = sd_bus_message_read(m, "s", &key);
        const char* value = nullptr;
        if (r >= 0 && std::string(key) == "name") {
            // Only the "name" detail is read, as a variant holding a string. Any other value is
            // skipped.
            r = sd_bus_message_read(m, "v", "s", &value);
            name = value != nullptr ? value : "";
        } else if (r >= 0) {
            r = sd_bus_message_skip(m, "v");
        }
        if (r >= 0) {
            r = sd_bus_message_exit_container(m);
        }
    }
    // The first exit leaves the details array and the second leaves the subject struct, so the
    // action id comes next.
    if (r >= 0) {
        r = sd_bus_message_exit_container(m);
    }
    if (r >= 0) {
        r = sd_bus_message_exit_container(m);
    }
    const char* action = nullptr;
    if (r >= 0) {
        r = sd_bus_message_read(m, "s", &action);
    }
    if (r >= 0) {
        r = sd_bus_message_skip(m, "a{ss}");
    }
    std::uint32_t flags = 0;
    if (r >= 0) {
        r = sd_bus_message_read(m, "u", &flags);
    }
    // A message that does not parse returns the negative code to sd-bus, which answers with an
    // error, and no question is recorded.
    if (r < 0) {
        return r;
    }
    std::uint32_t uid = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An empty or unknown name fails this lookup, so the request is refused.
    const bool known =
        sd_bus_call_method(sd_bus_message_get_bus(m), "org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
                           &error, &reply, "s", name.c_str()) >= 0 &&
        sd_bus_message_read(reply, "u", &uid) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    bool yes = false;
    bool challenge = false;
    {
        std::lock_guard lock(self.mutex_);
        // For example, "system-bus-name :1.7 ACTION".
        self.questions_.push_back(std::string(kind) + " " + name + " " + action);
        self.flags_.push_back(flags);
        // The answer is yes only for a bus-name subject whose uid is known and allowed and whose
        // action is allowed.
        yes = known && std::string(kind) == "system-bus-name" && self.actions_.count(action) != 0 &&
              self.uids_.count(uid) != 0;
        challenge = !yes && self.challenge_;
    }
    // The trailing 0 is the empty details map of the result.
    return sd_bus_reply_method_return(m, "(bba{ss})", yes, challenge, 0);
}

}  // namespace qor::helper_test
