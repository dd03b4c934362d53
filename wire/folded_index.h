#pragma once
// A hash index from names to positions where names match without regard to ASCII letter case.
// It keeps only hashes and positions, never the names, so it stays valid when the owner of the
// names is copied or moved; the owner hands the name of a position in on each call.

#include <cstdint>
#include <optional>
#include <vector>

#include "util/text.h"

namespace qor {

class FoldedIndex {
public:
    static std::uint32_t hash(text_view name) {
        std::uint32_t h = 2166136261u;  // FNV-1a over the folded code units
        for (char16_t c : name) {
            if (c >= u'A' && c <= u'Z') {
                c = static_cast<char16_t>(c + 32);
            }
            h = (h ^ c) * 16777619u;
        }
        return h;
    }

    // The position stored for `name`, if any; `name_of(position)` gives a stored name.
    template <class NameOf>
    std::optional<std::uint32_t> find(text_view name, std::uint32_t h, NameOf name_of) const {
        if (slots_.empty()) {
            return std::nullopt;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.position_plus_one == 0) {
                return std::nullopt;
            }
            if (s.hash == h && equals_ignore_ascii_case(name_of(s.position_plus_one - 1), name)) {
                return s.position_plus_one - 1;
            }
        }
    }

    // Adds a name known not to be stored yet.
    void insert_new(std::uint32_t h, std::uint32_t position) {
        if ((count_ + 1) * 4 > slots_.size() * 3) {
            grow();
        }
        place(Slot{h, position + 1});
        ++count_;
    }

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position_plus_one = 0;  // 0: free
    };

    void place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].position_plus_one != 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }

    void grow() {
        std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old) {
            if (s.position_plus_one != 0) {
                place(s);
            }
        }
    }

    std::vector<Slot> slots_;  // size: a power of two
    std::size_t count_ = 0;
};

}  // namespace qor
