/*
 * Thin wrappers over the *at system calls and directory streams: OwnedFd closes the descriptor it
 * holds when replaced or destroyed, the kind checks stat an entry relative to an open folder, and
 * names_in lists that folder.
 */
#include "platform/linux/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::linux_impl {

void OwnedFd::reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

bool is_regular_file_at(int dir, const char* name) {
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW a link is reported as a link, so both checks are false for it,
    // whatever it points at.
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

bool is_real_folder_at(int dir, const char* name) {
    struct stat st {};
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> names_in(int dir) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given, so it gets a duplicate; closedir then
    // closes only the copy, and dir stays open for the caller.
    int copy = dup(dir);
    if (copy < 0) {
        return names;
    }
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        close(copy);
        return names;
    }
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    return names;
}

}  // namespace qor::linux_impl
