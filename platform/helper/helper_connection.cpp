/*
 * Opens the client's bus connection: the system bus, or a given address as a bus client. It
 * subscribes to the helper's DialState signal and to NameOwnerChanged, then hands the socket to a
 * BusPump that runs process() on the window thread. Every call ends in finish(), which turns the
 * sd-bus result into a Reply. A success keeps the reply message and records its sender as the
 * helper's name. A failure gives AccessDenied with the helper's text, or DeviceNotReady with a
 * reason. The recorded name is what filters signals and detects the helper leaving.
 */
#include "platform/helper/helper_connection.h"

#include <cstring>

#include "platform/dialup.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

namespace {
// The helper never waits for a password (polkit is asked without interaction); a hang-up may
// wait up to 10 s for its line, and pppd's start takes its time on a loaded machine.
constexpr std::uint64_t kCallTimeoutUs = 30ull * 1000 * 1000;
}  // namespace

// Releases any message already held, takes over other's pointer and empties other, so only one
// Reply unrefs each message; the move constructor reaches here from default members.
Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        sd_bus_message_unref(message_);
        message_ = other.message_;
        other.message_ = nullptr;
        code_ = other.code_;
        text_ = std::move(other.text_);
    }
    return *this;
}

HelperConnection::HelperConnection(EventLoop& loop, const std::string& address) {
    int r = 0;
    if (address.empty()) {
        r = sd_bus_open_system(&bus_);
    } else if ((r = sd_bus_new(&bus_)) >= 0) {
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        r = sd_bus_start(bus_);
    }
    // After a failed open bus_ is null and no pump exists; every later call fails with -ENOTCONN,
    // and finish reports open_error_ as the reason.
    if (r < 0) {
        open_error_ = std::strerror(-r);
        bus_ = sd_bus_unref(bus_);
        return;
    }
    sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
    // Both matches exist before the pump is made, so the pump's first posted processing already
    // finds their handlers.
    sd_bus_match_signal(bus_, &dial_slot_, nullptr, kPath, kDialupInterface, kDialStateSignal,
                        &HelperConnection::dial_state_arrived, this);
    sd_bus_match_signal(bus_, &owner_slot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "NameOwnerChanged",
                        &HelperConnection::owner_changed, this);
    pump_ = std::make_unique<BusPump>(bus_, loop, [this] { process(); });
}

HelperConnection::~HelperConnection() {
    // The pump goes first, so its watcher stops polling the socket before the slots and the
    // connection are released.
    pump_.reset();
    sd_bus_slot_unref(dial_slot_);
    sd_bus_slot_unref(owner_slot_);
    sd_bus_flush_close_unref(bus_);
}

void HelperConnection::process() {
    // sd_bus_process handles one message per call and returns a positive value while it did work;
    // looping drains the whole queue.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
}

void HelperConnection::on_dial_state(std::function<void(std::uint32_t, int, int)> listener) {
    dial_listener_ = std::move(listener);
}

void HelperConnection::on_helper_gone(std::function<void()> listener) {
    gone_listener_ = std::move(listener);
}

Reply HelperConnection::call_with(const char* interface, const char* method,
                                  const std::function<int(sd_bus_message*)>& fill) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    // A failing step skips the later ones; r carries the first negative errno into finish.
    int r = bus_ == nullptr
                ? -ENOTCONN
                : sd_bus_message_new_method_call(bus_, &call, kService, kPath, interface, method);
    if (r >= 0) {
        r = fill(call);
    }
    if (r >= 0) {
        r = sd_bus_call(bus_, call, 0, &error, &reply);
    }
    sd_bus_message_unref(call);
    return finish(r, reply, error);
}

Reply HelperConnection::finish(int r, sd_bus_message* reply, sd_bus_error& error) {
    // Signals that came in while this call waited for its reply were read off the socket and
    // queued: the socket will not wake the pump for them.
    if (pump_) {
        pump_->process_soon();
    }
    if (r >= 0) {
        // Only a successful call's sender is recorded; a helper restarted under a new unique name
        // is believed again after its first reply.
        if (const char* sender = sd_bus_message_get_sender(reply)) {
            helper_name_ = sender;
        }
        sd_bus_error_free(&error);
        return Reply(reply, 0, {});
    }
    Reply failed;
    if (sd_bus_error_has_name(&error, kAccessDeniedError)) {
        failed = Reply(nullptr, ras_error::AccessDenied,
                       error.message != nullptr ? error.message : "Access denied.");
    } else {
        // The reason is the open failure if there was one, else the bus error's message, else the
        // errno text of r.
        const std::string why = bus_ == nullptr            ? open_error_
                                : error.message != nullptr ? error.message
                                                           : std::strerror(-r);
        failed = Reply(nullptr, ras_error::DeviceNotReady,
                       "The privileged helper qor-helperd cannot be reached (" + why +
                           "). Install it with the client, or start the client as root.");
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return failed;
}

int HelperConnection::dial_state_arrived(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& c = *static_cast<HelperConnection*>(self);
    const char* sender = sd_bus_message_get_sender(m);
    // Anyone on the bus may send us a signal; only the helper's count.
    if (sender == nullptr || c.helper_name_ != sender || !c.dial_listener_) {
        return 0;
    }
    std::uint32_t handle = 0;
    std::int32_t state = 0;
    std::int32_t error = 0;
    if (sd_bus_message_read(m, "uii", &handle, &state, &error) >= 0) {
        c.dial_listener_(handle, state, error);
    }
    return 0;
}

int HelperConnection::owner_changed(sd_bus_message* m, void* self, sd_bus_error*) {
    auto& c = *static_cast<HelperConnection*>(self);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0) {
        return 0;
    }
    // The helper is gone when its recorded name has no new owner (empty text). Clearing the name
    // makes later DialState signals ignored until a reply names the helper again, and keeps
    // gone_listener_ from firing twice.
    if (!c.helper_name_.empty() && c.helper_name_ == name && new_owner[0] == '\0') {
        c.helper_name_.clear();
        if (c.gone_listener_) {
            c.gone_listener_();
        }
    }
    return 0;
}

}  // namespace qor::helper_bus
