#include "platform/linux/damaged_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <cerrno>

namespace qor::linux_impl {
namespace {

// Renames without replacing whatever already holds the new name: an earlier damaged copy is
// kept too.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    // A file system without the flag: check, then rename (the folder is the user's own).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string damaged_name(const std::string& path, std::time_t found_at) {
    std::tm local{};
    ::localtime_r(&found_at, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".damaged-" + stamp;
}

int move_aside_damaged(const std::string& path, const struct stat& judged, std::time_t found_at,
                       std::string* moved_to) {
    struct stat now {};
    if (::lstat(path.c_str(), &now) != 0) {
        return errno;
    }
    if (now.st_dev != judged.st_dev || now.st_ino != judged.st_ino) {
        return ESTALE;
    }
    const std::string first = damaged_name(path, found_at);
    for (int n = 1; n < 100; ++n) {
        const std::string to = n == 1 ? first : first + "-" + std::to_string(n);
        const int err = rename_no_replace(path, to);
        if (err == 0 && moved_to != nullptr) {
            *moved_to = to;
        }
        if (err != EEXIST) {
            return err;
        }
    }
    return EEXIST;
}

}  // namespace qor::linux_impl
