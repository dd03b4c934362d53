#pragma once
// The client's connection to qor-helperd: one bus connection used on the window thread only.
// Its socket is watched by a BusPump, so the helper's signals are handled on the window thread
// like every other event. A call that fails tells why in words: refused by polkit (code 5, the
// helper's text) or helper not reachable (633).

#include <systemd/sd-bus.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/helper/bus_pump.h"
#include "platform/helper/helper_bus_api.h"

namespace qor::helper_bus {

// A reply, or the dial-up code and text of why there is none.
class Reply {
public:
    Reply() = default;
    Reply(sd_bus_message* message, int code, std::string text)
        : message_(message), code_(code), text_(std::move(text)) {}
    Reply(Reply&& other) noexcept { *this = std::move(other); }
    Reply& operator=(Reply&& other) noexcept;
    ~Reply() { sd_bus_message_unref(message_); }

    bool ok() const { return message_ != nullptr; }
    sd_bus_message* message() const { return message_; }
    int code() const { return code_; }
    const std::string& text() const { return text_; }

private:
    sd_bus_message* message_ = nullptr;
    int code_ = 0;
    std::string text_;
};

class HelperConnection {
public:
    // `address` empty: the system bus. Unreachable buses show in every call's reply.
    HelperConnection(EventLoop& loop, const std::string& address = {});
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    template <typename... Args>
    Reply call(const char* interface, const char* method, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const int r = bus_ == nullptr ? -ENOTCONN
                                      : sd_bus_call_method(bus_, kService, kPath, interface, method,
                                                           &error, &reply, types, args...);
        return finish(r, reply, error);
    }
    // For calls whose arguments need containers: `fill` appends them.
    Reply call_with(const char* interface, const char* method,
                    const std::function<int(sd_bus_message*)>& fill);

    // Hears the helper's dial states: (handle, state, error), on the window thread.
    void on_dial_state(std::function<void(std::uint32_t, int, int)> listener);
    // Hears the helper leave the bus (it crashed or was restarted), on the window thread.
    void on_helper_gone(std::function<void()> listener);

    sd_bus* bus() const { return bus_; }

private:
    Reply finish(int r, sd_bus_message* reply, sd_bus_error& error);
    static int dial_state_arrived(sd_bus_message* m, void* self, sd_bus_error* e);
    static int owner_changed(sd_bus_message* m, void* self, sd_bus_error* e);
    void process();

    sd_bus* bus_ = nullptr;
    std::string open_error_;
    // The helper's unique name as last seen in a reply: only its signals are believed.
    std::string helper_name_;
    std::function<void(std::uint32_t, int, int)> dial_listener_;
    std::function<void()> gone_listener_;
    sd_bus_slot* dial_slot_ = nullptr;
    sd_bus_slot* owner_slot_ = nullptr;
    std::unique_ptr<BusPump> pump_;
};

}  // namespace qor::helper_bus
