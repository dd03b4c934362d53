#pragma once
// Small pieces the method handlers share: reading an a{ss}/a{si} pair, building a reply.

#include <systemd/sd-bus.h>

#include <string>

#include "platform/helper/ras_entry_fields.h"

namespace qor::helper {

// Reads the two dictionaries of an entry; a negative errno when the message holds anything else.
int read_entry_fields(sd_bus_message* m, helper_bus::EntryFields& out);
// Appends them to a message under construction.
int append_entry_fields(sd_bus_message* m, const helper_bus::EntryFields& fields);

// Answers `call` with a reply that `fill` builds (fill returns a negative errno on failure) and
// lets the reply go. A `sensitive` reply carries a password: its memory is wiped when it goes.
template <class Fill>
int reply_with(sd_bus_message* call, Fill&& fill, bool sensitive = false) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r < 0) {
        return r;
    }
    if (sensitive) {
        sd_bus_message_sensitive(reply);
    }
    r = fill(reply);
    if (r >= 0) {
        r = sd_bus_send(nullptr, reply, nullptr);
    }
    sd_bus_message_unref(reply);
    return r;
}

}  // namespace qor::helper
