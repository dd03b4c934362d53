#pragma once
// The delays the batch speed test measured, by server address, kept for the whole session, so
// that a line listed again (another area and back, a search, a refreshed list) shows its last
// figure instead of "NA".

#include <cstdint>
#include <map>

#include "catalogue/line_record.h"

namespace qor {

class LineDelays {
public:
    void remember(const text& address, const ps& record) {
        by_address_[address] = {record.delay, record.losttimes};
    }
    // Gives `record`, the line at `address`, the figures last measured there, if any.
    void recall(const text& address, ps& record) const {
        auto it = by_address_.find(address);
        if (it != by_address_.end()) {
            record.delay = it->second.delay;
            record.losttimes = it->second.losttimes;
        }
    }
    std::size_t size() const { return by_address_.size(); }
    bool empty() const { return by_address_.empty(); }

private:
    struct Measured {
        text delay;
        std::int32_t losttimes;
    };
    std::map<text, Measured> by_address_;
};

}  // namespace qor
