#include "sim/sim_hotkey.h"

namespace qor::sim {

bool SimHotkeys::register_hotkey(int id, const text& key_name) {
    if (hotkey_virtual_key(key_name) == 0) {
        return false;
    }
    // A key belongs to one registration at a time, as with the desktop's own grabs.
    for (const auto& [other_id, key] : registered_) {
        if (other_id != id && key == key_name) {
            return false;
        }
    }
    registered_[id] = key_name;
    return true;
}

void SimHotkeys::press(const text& key_name) {
    for (const auto& [id, key] : registered_) {
        if (key == key_name && on_hotkey) {
            on_hotkey(id);
            return;
        }
    }
}

text SimHotkeys::key_of(int id) const {
    auto it = registered_.find(id);
    return it == registered_.end() ? text{} : it->second;
}

}  // namespace qor::sim
