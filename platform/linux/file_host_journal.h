#pragma once
// The host-change journal as one file per change in a private folder under /run: each file is
// written whole (temporary file, then rename) before its change is made, and removed once the
// change is undone. /run is in memory, like everything the journal names.
//
// Several processes may use one journal folder (the desktop client, the command line, a
// helper): each writes in a subfolder of its own, locked for as long as it lives. A journal
// takes over, when it opens, the changes of every process that ended without striking its own
// off (the lock of its subfolder is free), and never touches those of a live process.

#include <memory>
#include <mutex>
#include <string>

#include "platform/host_journal.h"
#include "platform/linux/private_folder.h"

namespace qor::linux_impl {

class FileHostJournal : public HostJournal {
public:
    static std::string default_folder() { return "/run/qorclient/journal"; }
    explicit FileHostJournal(std::string folder = default_folder());
    // An empty subfolder goes; one that still names changes stays, for the next start.
    ~FileHostJournal() override;
    FileHostJournal(const FileHostJournal&) = delete;
    FileHostJournal& operator=(const FileHostJournal&) = delete;

    bool ok() const { return own_ != nullptr && own_->ok(); }
    // Safe to call from any thread.
    std::uint64_t record(const std::string& facility, const std::string& undo) override;
    void settle(std::uint64_t id) override;
    std::vector<HostChange> pending() override;

    // This process's own subfolder; empty when the journal could not be opened.
    std::string own_folder() const { return ok() ? own_->path() : std::string(); }

private:
    bool open_own_folder();
    void take_over_leftovers();
    void take_over(PrivateFolder& from);
    std::vector<HostChange> pending_locked();

    PrivateFolder root_;
    std::unique_ptr<PrivateFolder> own_;
    int lock_fd_ = -1;
    std::mutex mutex_;
    std::uint64_t last_id_ = 0;
};

}  // namespace qor::linux_impl
