/*
 * Maps key names to virtual-key codes and back by a linear scan of kHotkeyKeys, the first matching
 * entry winning; names compare exactly, case included.
 */
#include "platform/hotkey.h"

namespace qor {

std::uint16_t hotkey_virtual_key(text_view name) {
    for (const auto& key : kHotkeyKeys) {
        if (key.name == name) {
            return key.virtual_key;
        }
    }
    return 0;
}

text hotkey_key_name(std::uint16_t virtual_key) {
    for (const auto& key : kHotkeyKeys) {
        if (key.virtual_key == virtual_key) {
            return text(key.name);
        }
    }
    return {};
}

}  // namespace qor
