#pragma once
// The client's settings store: a registry-shaped tree of keys under two roots, each key holding
// named text and 32-bit number values. Key paths are matched without regard to ASCII case and
// without a leading backslash; the empty value name is the key's default value.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>

#include "util/text.h"

namespace qor {

enum class RootKey { CurrentUser, LocalMachine };

using StoreValue = std::variant<text, std::uint32_t>;

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool key_exists(RootKey root, text_view path) = 0;
    // Creates the key and its parents if missing. Throws StoreError when the store cannot be
    // written (no access to the machine-wide store, disk full ...).
    virtual void create_key(RootKey root, text_view path) = 0;
    virtual std::optional<StoreValue> read(RootKey root, text_view path, text_view name) = 0;
    // Writes the value; the key must exist (StoreError otherwise).
    virtual void write(RootKey root, text_view path, text_view name, const StoreValue& value) = 0;
    virtual bool delete_value(RootKey root, text_view path, text_view name) = 0;
    // True once after the store found its file damaged, set it aside and started empty, so the
    // user can be told the preferences are gone; false when asked again, and for a store that
    // never loses its values this way.
    virtual bool take_damage_notice() { return false; }
};

}  // namespace qor
