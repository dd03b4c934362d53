#pragma once
// The connection record: the state of the current dial-up connection, shared by the connect,
// monitoring, disconnect and switching steps and read by the main window's close.

#include <cstdint>

#include "catalogue/line_record.h"
#include "util/text.h"

namespace qor {

struct Tconnection {
    bool vpn_connected = false;
    // The current connection dials with the account's own credentials; the status report and
    // expiry check stay off while it is true.
    bool own_credentials = true;
    bool routes_applied = false;
    std::uint32_t ras_handle = 0;  // 0: no dial started
    double connect_time = 0.0;     // days since 1899-12-30, local time
    text unique_id;
    text entry_name;
    text server_ip;
    std::int32_t redial_count = 0;
    line_node_id current_node = 0;
};

}  // namespace qor
