#pragma once
// System-wide hotkeys as the main window uses them: a global atom names the hotkey, its
// identifier is registered for one key without modifier keys, and every press of that key
// reaches on_hotkey with the identifier, on the window thread.

#include <cstdint>
#include <functional>

#include "util/text.h"

namespace qor {

// The keys a hotkey may use, with their virtual-key codes (the codes the settings dialog hands
// to the main window). Any other name or code registers nothing.
struct HotkeyKey {
    text_view name;
    std::uint16_t virtual_key;
};
inline constexpr HotkeyKey kHotkeyKeys[] = {
    {u"F6", 0x75},  {u"F7", 0x76},  {u"F8", 0x77},   {u"F9", 0x78},  {u"F10", 0x79},
    {u"F11", 0x7A}, {u"F12", 0x7B}, {u"HOME", 0x24}, {u"END", 0x23},
};

// 0 when `name` is not a hotkey key.
std::uint16_t hotkey_virtual_key(text_view name);
// Empty when `virtual_key` is not a hotkey key.
text hotkey_key_name(std::uint16_t virtual_key);

class Hotkeys {
public:
    virtual ~Hotkeys() = default;

    // Global atoms: adding a name again returns the same atom and counts one more reference;
    // atoms are 0xC000 and up, 0 means failure.
    virtual std::uint16_t add_atom(const text& name) = 0;
    virtual void delete_atom(std::uint16_t atom) = 0;

    // Registers `id` for the key named `key_name` ("F6" ... "F12", "HOME", "END"), no modifiers.
    // False when the name is not a hotkey key or the key is taken. Registering an id again
    // replaces its key.
    virtual bool register_hotkey(int id, const text& key_name) = 0;
    virtual void unregister_hotkey(int id) = 0;
    // False when this session offers no way to grab a key system-wide.
    virtual bool available() const { return true; }

    // A registered key was pressed.
    std::function<void(int id)> on_hotkey;
};

}  // namespace qor
