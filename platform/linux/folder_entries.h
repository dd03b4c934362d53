#pragma once
// Walking folders without ever following a link: an owned descriptor, the kind of an entry as it
// is (not what a link points at), and the names in an open folder. The cleanups of browser data
// use them so that a planted link can neither redirect a deletion nor be deleted through.

#include <string>
#include <utility>
#include <vector>

namespace qor::linux_impl {

class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { reset(-1); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    void reset(int fd);

private:
    int fd_;
};

bool is_regular_file_at(int dir, const char* name);
bool is_real_folder_at(int dir, const char* name);
// Names in an open folder, without "." and "..".
std::vector<std::string> names_in(int dir);

}  // namespace qor::linux_impl
