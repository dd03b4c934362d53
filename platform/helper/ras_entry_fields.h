#pragma once
// A phonebook entry as it crosses the bus: its text properties and its number properties (flags
// as 0/1), each keyed by the property's name. Credentials never travel with the entry: they go
// through the credentials call only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/dialup.h"

namespace qor::helper_bus {

struct EntryFields {
    std::map<std::string, std::string> texts;  // UTF-8
    std::map<std::string, std::int32_t> numbers;
};

EntryFields entry_to_fields(const RasEntry& entry);

// Nothing when a key is unknown, one is missing, or a number is outside the values its property
// takes (a flag other than 0/1, an enumeration value the editor never sets, a negative time).
std::optional<RasEntry> entry_from_fields(const EntryFields& fields);

}  // namespace qor::helper_bus
