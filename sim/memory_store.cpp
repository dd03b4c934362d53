/*
 * Keeps two roots, user and machine, each holding a set of folded key paths and a map of values
 * keyed by folded path and name, all under one mutex. A key must exist before values are written
 * under it, and the empty path stands for the root itself. A read-only root throws on changes.
 * lose_user_values() empties the user root and raises the flag that take_damage_notice() reports
 * once.
 */
#include "sim/memory_store.h"

#include <utility>

#include "platform/settings_path.h"

namespace qor::sim {

bool MemoryStore::key_exists(RootKey root, text_view path) {
    std::lock_guard lock(mutex_);
    text key = fold_key_path(path);
    // An empty folded path is the root, which counts as existing.
    return key.empty() || root_of(root).keys.count(key) > 0;
}

void MemoryStore::create_key(RootKey root, text_view path) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    text key = fold_key_path(path);
    // An existing key returns before the read-only check, so creating it again on a read-only root
    // does not throw.
    if (key.empty() || r.keys.count(key) > 0) {
        return;
    }
    if (r.read_only) {
        throw StoreError("the settings store cannot be written");
    }
    // Parents come into being with their child, as registry keys do.
    for (std::size_t p = key.find(u'\\'); p != text::npos; p = key.find(u'\\', p + 1)) {
        // For a\b\c, this inserts a and a\b before a\b\c itself.
        r.keys.insert(key.substr(0, p));
    }
    r.keys.insert(key);
}

std::optional<StoreValue> MemoryStore::read(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    // The path and the name are folded as on write, so a lookup matches the stored pair.
    auto it = r.values.find({fold_key_path(path), fold_value_name(name)});
    if (it == r.values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemoryStore::write(RootKey root, text_view path, text_view name, const StoreValue& value) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    if (r.read_only) {
        throw StoreError("the settings store cannot be written");
    }
    text key = fold_key_path(path);
    // Values directly under the root need no key.
    if (!key.empty() && r.keys.count(key) == 0) {
        throw StoreError("the key \"" + to_utf8(path) + "\" does not exist");
    }
    r.values[{key, fold_value_name(name)}] = value;
}

bool MemoryStore::delete_value(RootKey root, text_view path, text_view name) {
    std::lock_guard lock(mutex_);
    Root& r = root_of(root);
    auto it = r.values.find({fold_key_path(path), fold_value_name(name)});
    // A missing value returns false even on a read-only root; only an actual deletion throws.
    if (it == r.values.end()) {
        return false;
    }
    if (r.read_only) {
        throw StoreError("the settings store cannot be written");
    }
    r.values.erase(it);
    return true;
}

void MemoryStore::set_read_only(RootKey root, bool read_only) {
    std::lock_guard lock(mutex_);
    root_of(root).read_only = read_only;
}

bool MemoryStore::take_damage_notice() {
    std::lock_guard lock(mutex_);
    // The flag is returned and cleared, so each loss is reported once.
    return std::exchange(damage_found_, false);
}

void MemoryStore::lose_user_values() {
    std::lock_guard lock(mutex_);
    // Only the user root is emptied; machine values stay.
    user_.keys.clear();
    user_.values.clear();
    damage_found_ = true;
}

}  // namespace qor::sim
