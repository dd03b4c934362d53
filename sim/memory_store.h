#pragma once
// A settings store held in memory, for model tests: the same matching rules as the stored one.

#include <map>
#include <mutex>
#include <set>

#include "platform/settings_store.h"

namespace qor::sim {

class MemoryStore : public SettingsStore {
public:
    bool key_exists(RootKey root, text_view path) override;
    void create_key(RootKey root, text_view path) override;
    std::optional<StoreValue> read(RootKey root, text_view path, text_view name) override;
    void write(RootKey root, text_view path, text_view name, const StoreValue& value) override;
    bool delete_value(RootKey root, text_view path, text_view name) override;
    bool take_damage_notice() override;

    // Test control: writes to this root fail as an unwritable machine-wide folder does.
    void set_read_only(RootKey root, bool read_only);
    // Test control: the user's store is found damaged, as a stored one is at start: every user
    // value is gone and the next take_damage_notice() says so.
    void lose_user_values();

private:
    struct Root {
        std::set<text> keys;                                 // folded paths
        std::map<std::pair<text, text>, StoreValue> values;  // (folded path, folded name)
        bool read_only = false;
    };
    Root& root_of(RootKey root) { return root == RootKey::CurrentUser ? user_ : machine_; }

    std::mutex mutex_;
    Root user_;
    Root machine_;
    bool damage_found_ = false;
};

}  // namespace qor::sim
