#include "platform/linux/file_host_journal.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace qor::linux_impl {

namespace {

// "<id, 20 digits>.<facility>": names sort in the order the changes were made.
std::string entry_name(std::uint64_t id, const std::string& facility) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(id));
    return std::string(digits) + "." + facility;
}

bool parse_entry_name(const std::string& name, std::uint64_t& id, std::string& facility) {
    const auto dot = name.find('.');
    if (dot != 20 || dot + 1 >= name.size()) {
        return false;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    if (value == 0) {
        return false;
    }
    id = value;
    facility = name.substr(dot + 1);
    return true;
}

bool is_facility_name(const std::string& facility) {
    return !facility.empty() && std::all_of(facility.begin(), facility.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// The changes named in `folder`, oldest first, with the file name of each.
std::vector<std::pair<HostChange, std::string>> changes_in(const PrivateFolder& folder) {
    std::vector<std::pair<HostChange, std::string>> out;
    for (const auto& name : folder.names()) {
        HostChange change;
        std::string content;
        // Temporary files of a write that never finished name no change.
        if (!parse_entry_name(name, change.id, change.facility) ||
            !is_facility_name(change.facility) || !folder.read_file(name, content)) {
            continue;
        }
        change.undo = std::move(content);
        out.emplace_back(std::move(change), name);
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first.id < b.first.id; });
    return out;
}

// A lock on the folder `path` (never through a link); -1 when another process holds it or the
// folder cannot be opened. Closed on exec, so that no program the client starts keeps it.
int lock_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FileHostJournal::FileHostJournal(std::string folder) : root_(std::move(folder)) {
    if (!root_.ok() || !open_own_folder()) {
        return;
    }
    take_over_leftovers();
}

FileHostJournal::~FileHostJournal() {
    if (own_ != nullptr && own_->ok() && pending_locked().empty()) {
        for (const auto& name : own_->names()) {
            own_->remove(name);
        }
        ::rmdir(own_->path().c_str());
    }
    own_.reset();
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
    }
}

bool FileHostJournal::open_own_folder() {
    // Made under a hidden name, locked, and only then given its visible one: another process
    // taking over leftovers never sees it unlocked.
    for (unsigned n = 0; n < 1000; ++n) {
        const std::string name = std::to_string(::getpid()) + "-" + std::to_string(n);
        const std::string hidden = root_.path_of("." + name);
        if (root_.exists(name) || ::mkdir(hidden.c_str(), 0700) != 0) {
            continue;
        }
        const int fd = lock_folder(hidden);
        if (fd < 0) {
            ::rmdir(hidden.c_str());
            continue;
        }
        if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, root_.path_of(name).c_str(),
                        RENAME_NOREPLACE) != 0) {
            ::close(fd);
            ::rmdir(hidden.c_str());
            continue;
        }
        lock_fd_ = fd;
        own_ = std::make_unique<PrivateFolder>(root_.path_of(name));
        return own_->ok();
    }
    return false;
}

void FileHostJournal::take_over(PrivateFolder& from) {
    for (const auto& [change, name] : changes_in(from)) {
        const std::uint64_t id = last_id_ + 1;
        if (::rename(from.path_of(name).c_str(),
                     own_->path_of(entry_name(id, change.facility)).c_str()) == 0) {
            last_id_ = id;
        }
    }
}

void FileHostJournal::take_over_leftovers() {
    std::lock_guard lock(mutex_);
    // Changes written straight into the folder come from a client that kept no subfolders;
    // they are older than any subfolder's.
    take_over(root_);
    const std::string own_name = own_->path().substr(root_.path().size() + 1);
    for (const auto& name : root_.names()) {
        if (name.empty() || name[0] == '.' || name == own_name) {
            continue;
        }
        struct stat st {};
        if (::lstat(root_.path_of(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            continue;
        }
        const int fd = lock_folder(root_.path_of(name));
        if (fd < 0) {
            continue;  // its process still runs
        }
        {
            PrivateFolder leftover(root_.path_of(name));
            take_over(leftover);
            for (const auto& rest : leftover.names()) {
                leftover.remove(rest);
            }
        }
        ::rmdir(root_.path_of(name).c_str());
        ::close(fd);
    }
}

std::uint64_t FileHostJournal::record(const std::string& facility, const std::string& undo) {
    std::lock_guard lock(mutex_);
    if (!ok() || !is_facility_name(facility)) {
        return 0;
    }
    const std::uint64_t id = last_id_ + 1;
    if (own_->write_file(entry_name(id, facility), undo) != 0) {
        return 0;
    }
    last_id_ = id;
    return id;
}

void FileHostJournal::settle(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    for (const auto& change : pending_locked()) {
        if (change.id == id) {
            own_->remove(entry_name(id, change.facility));
        }
    }
}

std::vector<HostChange> FileHostJournal::pending() {
    std::lock_guard lock(mutex_);
    return pending_locked();
}

std::vector<HostChange> FileHostJournal::pending_locked() {
    std::vector<HostChange> out;
    if (!ok()) {
        return out;
    }
    for (auto& [change, name] : changes_in(*own_)) {
        out.push_back(std::move(change));
    }
    return out;
}

}  // namespace qor::linux_impl
