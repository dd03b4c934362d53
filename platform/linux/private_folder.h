#pragma once
// The phonebook folder: owned by the client, closed to everyone else, and written so that no
// link planted in it can redirect a write or a removal.

#include <string>
#include <vector>

namespace qor::linux_impl {

class PrivateFolder {
public:
    // Creates the folder (and missing parents) with mode 0700. Refuses a folder that is a link,
    // not a folder, or owned by someone else. Check ok() afterwards.
    explicit PrivateFolder(std::string path);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool ok() const { return fd_ >= 0; }
    // errno of the failure that left the folder unusable.
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    std::string path_of(const std::string& name) const { return path_ + "/" + name; }

    // Replaces `name` atomically with `content` at `mode` (temporary file created exclusively,
    // without following links, then renamed). A link or other non-file at `name` is refused.
    // Returns 0 or an errno value.
    int write_file(const std::string& name, const std::string& content, int mode = 0600);
    // Reads a regular file without following links; false when missing or not a plain file.
    bool read_file(const std::string& name, std::string& content) const;
    bool exists(const std::string& name) const;
    // Removes the entry `name` (a link is removed, never followed). true when gone afterwards.
    bool remove(const std::string& name);
    std::vector<std::string> names() const;
    // Creates a FIFO at `name` (mode 0600). Returns 0 or an errno value.
    int make_fifo(const std::string& name);

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace qor::linux_impl
