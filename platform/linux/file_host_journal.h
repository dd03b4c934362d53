#pragma once
// The host-change journal as one file per change in a private folder under /run: each file is
// written whole (temporary file, then rename) before its change is made, and removed once the
// change is undone. /run is in memory, like everything the journal names.

#include <string>

#include "platform/host_journal.h"
#include "platform/linux/private_folder.h"

namespace qor::linux_impl {

class FileHostJournal : public HostJournal {
public:
    static std::string default_folder() { return "/run/qorclient/journal"; }
    explicit FileHostJournal(std::string folder = default_folder());

    bool ok() const { return folder_.ok(); }
    std::uint64_t record(const std::string& facility, const std::string& undo) override;
    void settle(std::uint64_t id) override;
    std::vector<HostChange> pending() override;

private:
    PrivateFolder folder_;
    std::uint64_t last_id_ = 0;
};

}  // namespace qor::linux_impl
