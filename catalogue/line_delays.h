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
    void remember(const ps& record) { by_address_[record.ip] = {record.delay, record.losttimes}; }
    // Gives `record` the figures last measured for its address, if any.
    void recall(ps& record) const {
        auto it = by_address_.find(record.ip);
        if (it != by_address_.end()) {
            record.delay = it->second.delay;
            record.losttimes = it->second.losttimes;
        }
    }
    std::size_t size() const { return by_address_.size(); }

private:
    struct Measured {
        text delay;
        std::int32_t losttimes;
    };
    std::map<text, Measured> by_address_;
};

}  // namespace qor
