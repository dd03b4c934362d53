#pragma once
// The ip-up script pppd runs once the link's IP layer is up. It writes the interface and the
// two addresses into the file named by the entry's `ipparam`, which the client waits for.

#include <string>

namespace qor::linux_impl {

// The script's text; it only ever writes files ending in ".up" inside `phonebook_dir`.
std::string pppd_up_script(const std::string& phonebook_dir);

struct UpNotice {
    std::string interface;
    std::string local_address;
    std::string remote_address;
};

// Reads what the script wrote; nothing when incomplete or malformed.
bool parse_up_notice(const std::string& content, UpNotice& out);

}  // namespace qor::linux_impl
