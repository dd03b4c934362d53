/*
 * Makes one private directory with mode 0700, parents included, and keeps it open. Every later
 * write, read, listing and removal works relative to that descriptor with the *at calls. A failed
 * constructor leaves the descriptor at -1 with the errno in error_, and every method then refuses.
 * Writes go to an exclusive temporary file that is synced and renamed over the target.
 */
#include "platform/linux/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qor::linux_impl {

namespace {
int make_parents(const std::string& path) {
    // The search starts at index 1 so a leading '/' gives no empty parent. For "/a/b/c" it makes
    // "/a" and "/a/b", and the constructor makes "/a/b/c".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}
}  // namespace

PrivateFolder::PrivateFolder(std::string path) : path_(std::move(path)) {
    // Trailing slashes are dropped so path_of adds no double slash; a lone "/" stays.
    while (path_.size() > 1 && path_.back() == '/') {
        path_.pop_back();
    }
    if (int e = make_parents(path_); e != 0) {
        error_ = e;
        return;
    }
    if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = errno;
        return;
    }
    // O_NOFOLLOW fails the open when the last component is a symbolic link, and O_DIRECTORY fails
    // it when that component is not a folder.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        error_ = EACCES;
        ::close(fd);
        return;
    }
    // Group and other bits are cleared only when set, so a folder already at 0700 is left alone.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int PrivateFolder::write_file(const std::string& name, const std::string& content, int mode) {
    if (!ok()) {
        return error_ != 0 ? error_ : EBADF;
    }
    struct stat st {};
    // A missing target is accepted; only an existing entry that is not a regular file, such as a
    // link, is refused.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        return ELOOP;
    }
    static std::atomic<unsigned> counter{0};
    // The dot, the pid and a process-wide counter keep temporaries of concurrent writers apart;
    // O_EXCL fails rather than reuse one.
    const std::string temp =
        "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    const int fd = ::openat(fd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode & 0700);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    std::size_t done = 0;
    while (done < content.size() && error == 0) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) {
            error = errno;
        } else if (n > 0) {
            done += static_cast<std::size_t>(n);
        }
    }
    // The mode is set again because the umask may have narrowed it at creation.
    if (error == 0 && ::fchmod(fd, static_cast<mode_t>(mode & 0700)) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    ::close(fd);
    if (error == 0 && ::renameat(fd_, temp.c_str(), fd_, name.c_str()) != 0) {
        error = errno;
    }
    // On any failure the temporary goes and the target keeps its old content.
    if (error != 0) {
        ::unlinkat(fd_, temp.c_str(), 0);
    }
    return error;
}

bool PrivateFolder::read_file(const std::string& name, std::string& content) const {
    if (!ok()) {
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG check then
    // rejects it.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    content.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool PrivateFolder::exists(const std::string& name) const {
    struct stat st {};
    return ok() && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool PrivateFolder::remove(const std::string& name) {
    if (!ok()) {
        return false;
    }
    return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<std::string> PrivateFolder::names() const {
    std::vector<std::string> result;
    if (!ok()) {
        return result;
    }
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return result;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return result;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            result.push_back(name);
        }
    }
    ::closedir(dir);
    return result;
}

int PrivateFolder::make_fifo(const std::string& name) {
    if (!ok()) {
        return EBADF;
    }
    // An old entry is removed first, since mkfifoat fails on an existing name.
    remove(name);
    return ::mkfifoat(fd_, name.c_str(), 0600) == 0 ? 0 : errno;
}

}  // namespace qor::linux_impl
