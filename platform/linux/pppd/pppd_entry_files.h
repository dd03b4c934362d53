#pragma once
// Names, in the phonebook folder, of the files every entry has whatever its protocol. A
// protocol's own files (pppd_transport.h) are named after the entry in the same way.

#include <string>

namespace qor::linux_impl {

// The client's ip-up and ip-down scripts, shared by every entry.
inline const std::string kUpScriptName = "qor-ip-up";
inline const std::string kDownScriptName = "qor-ip-down";

// pppd's options for the entry.
inline std::string peer_file_name(const std::string& entry) {
    return entry + ".peer";
}
// The credentials, included by the peer file.
inline std::string secret_file_name(const std::string& entry) {
    return entry + ".secret";
}
// pppd's own log of the entry's latest dial.
inline std::string log_file_name(const std::string& entry) {
    return entry + ".log";
}
// Written by the up script once the link's IP layer is up.
inline std::string up_file_name(const std::string& entry) {
    return entry + ".up";
}
// The process id of the dial's supervised process, for the cleanup after a killed client.
inline std::string pid_file_name(const std::string& entry) {
    return entry + ".pid";
}

}  // namespace qor::linux_impl
