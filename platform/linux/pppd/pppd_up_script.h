#pragma once
// The ip-up script pppd runs once the link's IP layer is up. It writes the interface, the two
// addresses and the servers the far end assigned into the file named by the entry's `ipparam`,
// which the client waits for, and then runs the system's own ip-up hooks. The ip-down script
// runs the system's ip-down hooks.

#include <string>
#include <vector>

namespace qor::linux_impl {

// The scripts' texts; they only ever act for files ending in ".up" inside `phonebook_dir`.
// `system_script` (the system's /etc/ppp/ip-up or ip-down) runs after them when executable.
std::string pppd_up_script(const std::string& phonebook_dir, const std::string& system_script);
std::string pppd_down_script(const std::string& phonebook_dir, const std::string& system_script);

struct UpNotice {
    std::string interface;
    std::string local_address;
    std::string remote_address;
    std::vector<std::string> dns_servers;  // IPv4 only; empty when none were assigned
};

// Reads what the script wrote; nothing when incomplete or malformed.
bool parse_up_notice(const std::string& content, UpNotice& out);

}  // namespace qor::linux_impl
