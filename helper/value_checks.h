#pragma once
// What the helper accepts from a caller beyond what the pppd layer already checks: routes it may
// add, adapter names, DNS server lists, phonebook entries and credentials. Each check refuses a
// value that the client itself would never send.

#include <optional>
#include <string>

#include "platform/dialup.h"
#include "platform/routing_table.h"

namespace qor::helper {

// A route the caller may add: a contiguous mask, no bits of the destination outside it, in the
// main table.
bool is_acceptable_route(const ForwardRow& row);

// A network interface name: 1-15 letters, digits, '.', '_', '-' or '@'.
bool is_adapter_name(const std::string& name);

// Empty, or IPv4 addresses in dotted form separated by commas (at most 8).
bool is_dns_server_list(const std::string& servers);

// A name the pppd layer accepts for an entry.
bool is_entry_name(const std::string& name);

// The dial-up code a caller's entry is refused with, or 0: entry name (123), server address and
// the addresses and texts of the entry (87).
int entry_refusal(const std::string& name, const RasEntry& entry);

// The code credentials are refused with, or 0. An empty password is allowed only where it keeps
// the stored one (`password_may_be_empty`).
int credentials_refusal(const std::string& name, const std::string& user,
                        const std::string& password, bool password_may_be_empty);

}  // namespace qor::helper
