#pragma once
// Small pieces the method handlers share: reading an a{ss}/a{si} pair and replying with one.

#include <systemd/sd-bus.h>

#include <string>

#include "platform/helper/ras_entry_fields.h"

namespace qor::helper {

// Reads the two dictionaries of an entry; a negative errno when the message holds anything else.
int read_entry_fields(sd_bus_message* m, helper_bus::EntryFields& out);
// Appends them to a message under construction.
int append_entry_fields(sd_bus_message* m, const helper_bus::EntryFields& fields);

}  // namespace qor::helper
