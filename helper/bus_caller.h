#pragma once
// Who sent a bus call: the unique bus name it came from and the uid the bus daemon vouches for.

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <optional>
#include <string>

namespace qor::helper {

struct BusCaller {
    std::string name;  // unique name (":1.42")
    uid_t uid = 0;
};

// Asks the bus daemon, never the message: a caller cannot claim another uid. Nothing when the
// daemon cannot tell (the sender is already gone).
std::optional<BusCaller> identify_caller(sd_bus_message* call);

}  // namespace qor::helper
