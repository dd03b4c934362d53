/*
 * Hands out reference-counted atom numbers for names, reusing a name's atom when it is added
 * again.
 */
#include "platform/support/atom_table.h"

namespace qor {

std::uint16_t AtomTable::add(const text& name) {
    // A linear search by name; adding the same name again returns its atom and adds a reference.
    for (auto& [atom, entry] : atoms_) {
        if (entry.name == name) {
            ++entry.references;
            return atom;
        }
    }
    // Takes the lowest free number, so numbers freed by remove are reused.
    for (std::uint32_t atom = 0xC000; atom <= 0xFFFF; ++atom) {
        auto key = static_cast<std::uint16_t>(atom);
        if (!atoms_.count(key)) {
            atoms_.emplace(key, Entry{name, 1});
            return key;
        }
    }
    return 0;
}

void AtomTable::remove(std::uint16_t atom) {
    auto it = atoms_.find(atom);
    if (it != atoms_.end() && --it->second.references <= 0) {
        atoms_.erase(it);
    }
}

}  // namespace qor
