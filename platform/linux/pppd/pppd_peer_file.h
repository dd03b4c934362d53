#pragma once
// Turns a phonebook entry into the files pppd (and, for L2TP, xl2tpd) read: the entry's peer
// options, its credentials file, and the xl2tpd configuration of its LAC.

#include <optional>
#include <string>

#include "platform/dialup.h"

namespace qor::linux_impl {

// Where the files of one entry live. All paths are plain (see is_plain_path).
struct PeerPaths {
    std::string secret_file;   // user name and password, included with `file`
    std::string up_file;       // written by the up script once the link's IP layer is up
    std::string up_script;     // the client's ip-up script
    std::string pptp_program;  // pptp-linux
    std::string link_name;     // pppd's `linkname`
    std::string log_file;      // pppd's own log, read to tell how a dial ended
};

// The peer options of `entry`; nothing when its server address may not reach a shell.
std::optional<std::string> pppd_peer_options(const RasEntry& entry, const PeerPaths& paths);

// The credentials as pppd options; nothing when either value cannot be quoted.
std::optional<std::string> pppd_secret_options(text_view user, text_view password);

// xl2tpd configuration with one LAC named `lac` that dials `server` using `peer_file`.
std::optional<std::string> xl2tpd_lac_config(std::string_view lac, text_view server,
                                             std::string_view peer_file);

}  // namespace qor::linux_impl
