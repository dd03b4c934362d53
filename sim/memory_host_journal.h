#pragma once
// The host-change journal in memory: a test reads what was written, in order, and can make the
// next writes fail.

#include <algorithm>

#include "platform/host_journal.h"

namespace qor::sim {

class MemoryHostJournal : public HostJournal {
public:
    std::uint64_t record(const std::string& facility, const std::string& undo) override {
        if (refuse_writes) {
            return 0;
        }
        changes.push_back({++last_id, facility, undo});
        return last_id;
    }
    void settle(std::uint64_t id) override {
        std::erase_if(changes, [id](const HostChange& c) { return c.id == id; });
    }
    std::vector<HostChange> pending() override { return changes; }

    std::vector<HostChange> changes;
    std::uint64_t last_id = 0;
    bool refuse_writes = false;
};

}  // namespace qor::sim
