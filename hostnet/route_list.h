#pragma once
// The route list that the routing modes build and the connection applies: a fixed number of
// slots; a slot is in use exactly when its destination is not empty.

#include <cstddef>
#include <vector>

#include "util/text.h"

namespace qor {

struct Tmyrouter {
    text destionation;  // dotted destination; empty: free slot
    text mask;          // dotted mask; "255.255.255.255" for a host route
    text gateway;       // the local gateway found when the list was built
};

inline constexpr std::size_t kRouteSlots = 2000;

class Tmyrouters {
public:
    Tmyrouters() : slots_(kRouteSlots) {}

    std::size_t size() const { return slots_.size(); }
    Tmyrouter& operator[](std::size_t i) { return slots_.at(i); }
    const Tmyrouter& operator[](std::size_t i) const { return slots_.at(i); }
    bool in_use(std::size_t i) const { return !slots_.at(i).destionation.empty(); }

    // Frees every slot; mask and gateway keep their old texts.
    void empty_destinations() {
        for (auto& slot : slots_) {
            slot.destionation.clear();
        }
    }

    auto begin() const { return slots_.begin(); }
    auto end() const { return slots_.end(); }

private:
    std::vector<Tmyrouter> slots_;  // never resized after construction
};

}  // namespace qor
