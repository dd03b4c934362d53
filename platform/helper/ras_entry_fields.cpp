/*
 * Converts a phonebook entry to and from the keyed maps that cross the bus, driven by three
 * tables: text members and flag members through pointers to members, and numbers through a getter
 * and a validating setter per key. entry_to_fields walks every table to fill the maps;
 * entry_from_fields walks the same tables to rebuild an entry and refuses anything that does not
 * match them exactly.
 */
#include "platform/helper/ras_entry_fields.h"

#include <initializer_list>

namespace qor::helper_bus {

namespace {

struct TextField {
    const char* key;
    text RasEntry::*member;
};

struct FlagField {
    const char* key;
    bool RasEntry::*member;
};

// Eight text properties; each is converted to UTF-8 on the way out and back from UTF-8 on the way
// in.
const TextField kTextFields[] = {
    {"DeviceName", &RasEntry::DeviceName},
    {"DeviceType", &RasEntry::DeviceType},
    {"LocalPhoneNumber", &RasEntry::LocalPhoneNumber},
    {"IPAddress", &RasEntry::IPAddress},
    {"DNSAddress", &RasEntry::DNSAddress},
    {"DNSAltAddress", &RasEntry::DNSAltAddress},
    {"WINSAddress", &RasEntry::WINSAddress},
    {"WINSAltAddress", &RasEntry::WINSAltAddress},
};

// Fourteen flags, sent as 0 or 1 in the same numbers map as kNumberFields, so a key may not appear
// in both tables.
const FlagField kFlagFields[] = {
    {"bNetTCPIP", &RasEntry::bNetTCPIP},
    {"bHeaderCompression", &RasEntry::bHeaderCompression},
    {"bRemoteDefaultGateway", &RasEntry::bRemoteDefaultGateway},
    {"bPreviewUserPw", &RasEntry::bPreviewUserPw},
    {"bPreviewPhoneNumber", &RasEntry::bPreviewPhoneNumber},
    {"bRequireDataEncryption", &RasEntry::bRequireDataEncryption},
    {"bPromoteAlternates", &RasEntry::bPromoteAlternates},
    {"bRequireEncryptedPassword", &RasEntry::bRequireEncryptedPassword},
    {"bSoftwareCompression", &RasEntry::bSoftwareCompression},
    {"bCustom", &RasEntry::bCustom},
    {"bRequirePAP", &RasEntry::bRequirePAP},
    {"bRequireCHAP", &RasEntry::bRequireCHAP},
    {"bRequireMsCHAP", &RasEntry::bRequireMsCHAP},
    {"bRequireMsCHAP2", &RasEntry::bRequireMsCHAP2},
};

// The enumerations and plain numbers, with the values each may take.
struct NumberField {
    const char* key;
    std::int32_t (*get)(const RasEntry&);
    bool (*set)(RasEntry&, std::int32_t);
};

bool one_of(std::int32_t v, std::initializer_list<std::int32_t> allowed) {
    for (std::int32_t a : allowed) {
        if (v == a) {
            return true;
        }
    }
    return false;
}

const NumberField kNumberFields[] = {
    {"PBLocation", [](const RasEntry& e) { return std::int32_t(e.PBLocation); },
     [](RasEntry& e, std::int32_t v) {
         // The comma expression assigns only after one_of accepts v and then yields true; a
         // rejected value leaves the member as it was and returns false.
         return one_of(v, {0, 1}) && (e.PBLocation = v, true);
     }},
    {"VpnStrategy", [](const RasEntry& e) { return std::int32_t(e.VpnStrategy); },
     [](RasEntry& e, std::int32_t v) {
         // For example, 2 is refused here, so a map carrying VpnStrategy 2 yields no entry at all.
         return one_of(v, {0, 1, 3}) && (e.VpnStrategy = VpnStrategy(v), true);
     }},
    {"PType", [](const RasEntry& e) { return std::int32_t(e.PType); },
     [](RasEntry& e, std::int32_t v) {
         return one_of(v, {1, 2}) && (e.PType = EntryType(v), true);
     }},
    {"FramingProtocol", [](const RasEntry& e) { return std::int32_t(e.FramingProtocol); },
     [](RasEntry& e, std::int32_t v) {
         return one_of(v, {1}) && (e.FramingProtocol = FramingProtocol(v), true);
     }},
    {"DialMode", [](const RasEntry& e) { return std::int32_t(e.DialMode); },
     [](RasEntry& e, std::int32_t v) {
         return one_of(v, {1}) && (e.DialMode = DialMode(v), true);
     }},
    {"IdleDisconnectSeconds",
     [](const RasEntry& e) { return std::int32_t(e.IdleDisconnectSeconds); },
     [](RasEntry& e, std::int32_t v) { return v >= 0 && (e.IdleDisconnectSeconds = v, true); }},
    {"EncryptionType", [](const RasEntry& e) { return std::int32_t(e.EncryptionType); },
     [](RasEntry& e, std::int32_t v) {
         return one_of(v, {0, 2, 3}) && (e.EncryptionType = EncryptionType(v), true);
     }},
};

}  // namespace

EntryFields entry_to_fields(const RasEntry& entry) {
    EntryFields f;
    for (const TextField& t : kTextFields) {
        f.texts[t.key] = to_utf8(entry.*t.member);
    }
    for (const FlagField& b : kFlagFields) {
        f.numbers[b.key] = entry.*b.member ? 1 : 0;
    }
    for (const NumberField& n : kNumberFields) {
        f.numbers[n.key] = n.get(entry);
    }
    return f;
}

std::optional<RasEntry> entry_from_fields(const EntryFields& fields) {
    const std::size_t number_count = std::size(kFlagFields) + std::size(kNumberFields);
    // Requiring 8 texts and 21 numbers, and then finding every expected key below, means the maps
    // hold exactly the known keys: a map of 21 numbers with one key misspelt fails the find of the
    // real key.
    if (fields.texts.size() != std::size(kTextFields) || fields.numbers.size() != number_count) {
        return std::nullopt;
    }
    RasEntry entry;
    for (const TextField& t : kTextFields) {
        const auto it = fields.texts.find(t.key);
        if (it == fields.texts.end()) {
            return std::nullopt;
        }
        entry.*t.member = from_utf8(it->second);
    }
    for (const FlagField& b : kFlagFields) {
        const auto it = fields.numbers.find(b.key);
        // A flag of 2 or -1 is refused rather than read as true.
        if (it == fields.numbers.end() || (it->second != 0 && it->second != 1)) {
            return std::nullopt;
        }
        entry.*b.member = it->second == 1;
    }
    for (const NumberField& n : kNumberFields) {
        const auto it = fields.numbers.find(n.key);
        // A failed set may leave earlier members written, but the partly filled entry is dropped
        // when nothing is returned.
        if (it == fields.numbers.end() || !n.set(entry, it->second)) {
            return std::nullopt;
        }
    }
    return entry;
}

}  // namespace qor::helper_bus
