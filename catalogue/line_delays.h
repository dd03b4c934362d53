#pragma once
// The delays the batch speed test measured, by server address, kept for the whole session, so
// that a line listed again (another area and back, a search, a refreshed list) shows its last
// figure instead of "NA".

#include <cstdint>
#include <map>
#include <optional>

#include "util/text.h"

namespace qor {

class LineDelays {
public:
    struct Measured {
        text delay;
        std::int32_t losttimes;
    };
    void remember(const text& address, text delay, std::int32_t losttimes) {
        by_address_[address] = {std::move(delay), losttimes};
    }
    // The figures last measured at `address`, if any.
    const Measured* recall(const text& address) const {
        auto it = by_address_.find(address);
        return it == by_address_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return by_address_.size(); }
    bool empty() const { return by_address_.empty(); }

private:
    std::map<text, Measured> by_address_;
};

}  // namespace qor
