#pragma once
// Turns a phonebook entry into the files pppd reads whatever the protocol: the entry's peer
// options and its credentials file. What carries pppd's frames comes from the entry's
// transport (pppd_transport.h).

#include <optional>
#include <string>

#include "platform/dialup.h"

namespace qor::linux_impl {

// Where the files of one entry live. All paths are plain (see is_plain_path).
struct PeerPaths {
    std::string secret_file;  // user name and password, included with `file`
    std::string up_file;      // written by the up script once the link's IP layer is up
    std::string up_script;    // the client's ip-up script
    std::string link_name;    // pppd's `linkname`
    std::string log_file;     // pppd's own log, read to tell how a dial ended
    std::string down_script;  // the client's ip-down script
};

// The peer options of `entry`, headed by its transport's own options (already checked).
std::string pppd_peer_options(const RasEntry& entry, const PeerPaths& paths,
                              std::string_view transport_options);

// The credentials as pppd options; nothing when either value cannot be quoted.
std::optional<std::string> pppd_secret_options(text_view user, text_view password);

}  // namespace qor::linux_impl
