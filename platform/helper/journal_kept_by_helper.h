#pragma once
// The host-change journal of a client that changes the host only through qor-helperd: it
// records nothing. The helper writes every change it makes into its own root-owned journal
// before making it and undoes it when the client leaves the bus or at its own next start; a
// second record here could only hold the client's word for what to undo, which the helper
// must never replay, and a user cannot write beside root's records anyway.

#include "platform/host_journal.h"

namespace qor::helper_bus {

class JournalKeptByHelper : public HostJournal {
public:
    std::uint64_t record(const std::string&, const std::string&) override { return 0; }
    void settle(std::uint64_t) override {}
    std::vector<HostChange> pending() override { return {}; }
};

}  // namespace qor::helper_bus
