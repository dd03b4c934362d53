#pragma once
// The applied preferences, all held as text: flags "2" on and "1" off (empty counts as off),
// intervals in seconds exactly as typed.

#include <cstdint>

#include "util/text.h"

namespace qor {

struct Tsettings {
    text autochange_on;
    text autochange_secs;
    text autochange_clean;
    text hotkey_on;
    text hotkey_name;
    text hotkey_clean;
    text redial_on;
    text redial_secs;
    text tray_min_on;
    std::int32_t hotkey_id = 0;
};

inline bool flag_on(const text& flag) {
    return flag == u"2";
}

}  // namespace qor
