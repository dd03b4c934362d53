#pragma once
// Hotkeys for tests: keeps the registrations and lets a test press a key.

#include <map>

#include "platform/hotkey.h"
#include "platform/support/atom_table.h"

namespace qor::sim {

class SimHotkeys : public Hotkeys {
public:
    std::uint16_t add_atom(const text& name) override { return atoms_.add(name); }
    void delete_atom(std::uint16_t atom) override { atoms_.remove(atom); }
    bool register_hotkey(int id, const text& key_name) override;
    void unregister_hotkey(int id) override { registered_.erase(id); }

    // --- test controls
    // The user pressed `key_name`: every id registered for it reaches on_hotkey.
    void press(const text& key_name);
    // The key `id` is registered for; empty when it is not registered.
    text key_of(int id) const;
    bool atom_exists(std::uint16_t atom) const { return atoms_.contains(atom); }
    bool available() const override { return available_; }
    void set_available(bool available) { available_ = available; }

private:
    AtomTable atoms_;
    bool available_ = true;
    std::map<int, text> registered_;
};

}  // namespace qor::sim
