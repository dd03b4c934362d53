#pragma once
// A table of global atoms: names with reference counts, numbered from 0xC000 upward. The hotkey
// implementations share it.

#include <cstdint>
#include <map>

#include "util/text.h"

namespace qor {

class AtomTable {
public:
    // 0 when the table is full.
    std::uint16_t add(const text& name);
    // Drops one reference; the atom disappears with its last one. Unknown atoms are ignored.
    void remove(std::uint16_t atom);
    bool contains(std::uint16_t atom) const { return atoms_.count(atom) != 0; }

private:
    struct Entry {
        text name;
        int references = 0;
    };
    std::map<std::uint16_t, Entry> atoms_;
};

}  // namespace qor
