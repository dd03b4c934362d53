/*
 * Reads and writes an entry's fields as two consecutive dictionaries, a{ss} texts followed by
 * a{si} numbers, the order both sides keep. Each returns the first negative errno sd-bus reports,
 * else a non-negative value.
 */
#include "helper/bus_reply.h"

#include <systemd/sd-bus.h>

namespace qor::helper {

int read_entry_fields(sd_bus_message* m, helper_bus::EntryFields& out) {
    int r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{ss}");
    if (r < 0) {
        return r;
    }
    const char* key = nullptr;
    const char* text_value = nullptr;
    // The read returns a positive value per pair and 0 at the array's end; a repeated key keeps
    // its last value.
    while ((r = sd_bus_message_read(m, "{ss}", &key, &text_value)) > 0) {
        out.texts[key] = text_value;
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) {
        return r;
    }
    if ((r = sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "{si}")) < 0) {
        return r;
    }
    std::int32_t number = 0;
    while ((r = sd_bus_message_read(m, "{si}", &key, &number)) > 0) {
        out.numbers[key] = number;
    }
    if (r < 0) {
        return r;
    }
    return sd_bus_message_exit_container(m);
}

int append_entry_fields(sd_bus_message* m, const helper_bus::EntryFields& fields) {
    int r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{ss}");
    // After the first failure, the remaining appends and closes are skipped, so r keeps that first
    // error.
    for (const auto& [key, value] : fields.texts) {
        if (r >= 0) {
            r = sd_bus_message_append(m, "{ss}", key.c_str(), value.c_str());
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(m);
    }
    if (r >= 0) {
        r = sd_bus_message_open_container(m, SD_BUS_TYPE_ARRAY, "{si}");
    }
    for (const auto& [key, value] : fields.numbers) {
        if (r >= 0) {
            r = sd_bus_message_append(m, "{si}", key.c_str(), value);
        }
    }
    if (r >= 0) {
        r = sd_bus_message_close_container(m);
    }
    return r;
}

}  // namespace qor::helper
