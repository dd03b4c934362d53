#pragma once
// The phonebook entry of one dial, built in one place: the client's connect and the command-line
// dial write the same entry, and so the same pppd peer file, for the same line and options.

#include "platform/dialup.h"
#include "util/text.h"

namespace qor {

struct DialEntryChoice {
    text server;  // the dialable address of the line
    bool l2tp = false;
    // 128-bit encryption with MS-CHAP v2 only; PPTP alone offers it, L2TP ignores it.
    bool strong_encryption = false;
    text device_name;  // the device as the interface language names it
};

// Resets `entry` to the PPP defaults, then sets device, server, encryption, authentication and
// compression as the connect writes them. The credentials are left empty.
void fill_dial_entry(RasEntry& entry, const DialEntryChoice& choice);

}  // namespace qor
