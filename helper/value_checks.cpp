/*
 * Checks values that bus callers send before the helper acts on them: routes, adapter names, DNS
 * server lists, dial-up entries and credentials. Most checks answer yes or no. Entries and
 * credentials get a RAS error code instead, with 0 meaning accepted, and the first failing test
 * decides which code is returned.
 */
#include "helper/value_checks.h"

#include "platform/linux/pppd/pppd_option_quoting.h"

namespace qor::helper {

using linux_impl::is_dotted_ipv4;

namespace {
// The routing table the kernel calls main; 0 names it too.
constexpr std::uint32_t kMainTable = 254;
// The most servers one list may name; a ninth is refused.
constexpr int kMaxDnsServers = 8;

bool has_control_character(const text& value) {
    for (char16_t c : value) {
        // Anything below 0x20, or 0x7f (DEL), counts as a control character.
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}
}  // namespace

bool is_acceptable_route(const ForwardRow& row) {
    // The mask must have a prefix length, that is a run of leading ones; any other mask is
    // refused.
    if (!mask_prefix_length(row.mask)) {
        return false;
    }
    // The destination may have no bit set outside the mask. For example, a /24 route whose
    // destination ends in .5 is refused.
    if ((row.destination & ~row.mask) != 0) {
        return false;
    }
    return row.table == 0 || row.table == kMainTable;
}

bool is_adapter_name(const std::string& name) {
    // Between 1 and 15 characters, each a letter, a digit, '.', '_', '-' or '@'.
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '@';
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool is_dns_server_list(const std::string& servers) {
    if (servers.empty()) {
        return true;
    }
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = servers.find(',', start);
        // When no comma remains, comma is npos and substr takes the rest of the string.
        const std::string one = servers.substr(start, comma - start);
        // count grows only after an address passes. So with a valid first entry and an invalid
        // second, the list fails on the second, and the ninth valid entry fails on the count.
        if (!is_dotted_ipv4(one) || ++count > kMaxDnsServers) {
            return false;
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

bool is_entry_name(const std::string& name) {
    return linux_impl::is_safe_entry_name(from_utf8(name));
}

int entry_refusal(const std::string& name, const RasEntry& entry) {
    if (!is_entry_name(name)) {
        return ras_error::InvalidName;
    }
    if (!linux_impl::is_safe_host(entry.LocalPhoneNumber)) {
        return ras_error::InvalidParameter;
    }
    for (const text* address : {&entry.IPAddress, &entry.DNSAddress, &entry.DNSAltAddress,
                                &entry.WINSAddress, &entry.WINSAltAddress}) {
        if (!is_dotted_ipv4(to_utf8(*address))) {
            return ras_error::InvalidParameter;
        }
    }
    for (const text* label : {&entry.DeviceName, &entry.DeviceType}) {
        if (label->size() > linux_impl::kMaxPppdValue || has_control_character(*label)) {
            return ras_error::InvalidParameter;
        }
    }
    return 0;
}

int credentials_refusal(const std::string& name, const std::string& user,
                        const std::string& password, bool password_may_be_empty) {
    if (!is_entry_name(name)) {
        return ras_error::InvalidName;
    }
    if (!linux_impl::quote_pppd_word(from_utf8(user))) {
        return ras_error::InvalidParameter;
    }
    // An empty password skips its quoting check only when the caller allows it.
    if (password.empty() && password_may_be_empty) {
        return 0;
    }
    if (!linux_impl::quote_pppd_word(from_utf8(password))) {
        return ras_error::InvalidParameter;
    }
    return 0;
}

}  // namespace qor::helper
