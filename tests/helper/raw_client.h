/*
 * Talks to the helper's bus name and object path with calls built directly through sd-bus. Each
 * call first drops the previous reply, then keeps the new reply together with the error name and
 * text, both empty on success. call() passes the signature and arguments straight through to
 * sd_bus_call_method, while put_entry() builds PutEntry's name, text map and number map by hand.
 * first() then reads the leading value of whatever reply is held.
 */
#pragma once
// A bus client that writes its calls by hand, as a hostile program would, with no client-side
// checks in the way.

#include <systemd/sd-bus.h>

#include <string>

#include "platform/helper/helper_bus_api.h"
#include "platform/helper/ras_entry_fields.h"

namespace qor::helper_test {

class RawClient {
public:
    explicit RawClient(const std::string& address) {
        if (sd_bus_new(&bus_) >= 0) {
            sd_bus_set_address(bus_, address.c_str());
            sd_bus_set_bus_client(bus_, 1);
            if (sd_bus_start(bus_) < 0) {
                // sd_bus_unref returns null, so a failed start leaves bus_ null.
                bus_ = sd_bus_unref(bus_);
            }
        }
    }
    ~RawClient() {
        sd_bus_message_unref(reply_);
        sd_bus_flush_close_unref(bus_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    sd_bus* bus() const { return bus_; }
    std::string unique_name() const {
        const char* name = nullptr;
        return sd_bus_get_unique_name(bus_, &name) >= 0 ? name : "";
    }

    // The reply of the last call (null after an error), and the error's name and text.
    sd_bus_message* reply() const { return reply_; }
    const std::string& error_name() const { return error_name_; }
    const std::string& error_text() const { return error_text_; }

    template <typename... Args>
    bool call(const char* interface, const char* method, const char* types, Args... args) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        // The previous reply is released before each call, so reply() only ever shows the latest
        // one.
        reply_ = sd_bus_message_unref(reply_);
        const int r = sd_bus_call_method(bus_, helper_bus::kService, helper_bus::kPath, interface,
                                         method, &error, &reply_, types, args...);
        keep(error);
        return r >= 0;
    }

    // The first value of the last reply, read as an int32 or a boolean (by `type`).
    int first(char type = 'i') {
        // The value is an int32 for both 'i' and 'b', since sd-bus reads a boolean into an int.
        // The result is -1 when there is no reply or the read fails.
        std::int32_t value = -1;
        if (reply_ == nullptr) {
            return -1;
        }
        // Rewinding to the start lets repeated first() calls read the same value again.
        sd_bus_message_rewind(reply_, 1);
        const char t[2] = {type, 0};
        return sd_bus_message_read(reply_, t, &value) >= 0 ? value : -1;
    }

    bool put_entry(const std::string& name, const helper_bus::EntryFields& fields) {
        sd_bus_message* call = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        reply_ = sd_bus_message_unref(reply_);
        int r = sd_bus_message_new_method_call(bus_, &call, helper_bus::kService, helper_bus::kPath,
                                               helper_bus::kDialupInterface, "PutEntry");
        // Once a step fails, every later step is skipped and r keeps that first error, down to the
        // return value.
        r = r < 0 ? r : sd_bus_message_append(call, "s", name.c_str());
        r = r < 0 ? r : sd_bus_message_open_container(call, 'a', "{ss}");
        for (const auto& [k, v] : fields.texts) {
            r = r < 0 ? r : sd_bus_message_append(call, "{ss}", k.c_str(), v.c_str());
        }
        r = r < 0 ? r : sd_bus_message_close_container(call);
        r = r < 0 ? r : sd_bus_message_open_container(call, 'a', "{si}");
        for (const auto& [k, v] : fields.numbers) {
            r = r < 0 ? r : sd_bus_message_append(call, "{si}", k.c_str(), v);
        }
        r = r < 0 ? r : sd_bus_message_close_container(call);
        // A timeout of 0 makes sd-bus use its default timeout.
        r = r < 0 ? r : sd_bus_call(bus_, call, 0, &error, &reply_);
        sd_bus_message_unref(call);
        keep(error);
        return r >= 0;
    }

private:
    // The name and text are copied before sd_bus_error_free releases them. An untouched
    // SD_BUS_ERROR_NULL leaves both empty.
    void keep(sd_bus_error& error) {
        error_name_ = error.name != nullptr ? error.name : "";
        error_text_ = error.message != nullptr ? error.message : "";
        sd_bus_error_free(&error);
    }

    sd_bus* bus_ = nullptr;
    sd_bus_message* reply_ = nullptr;
    std::string error_name_;
    std::string error_text_;
};

}  // namespace qor::helper_test
