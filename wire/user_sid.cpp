/*
 * Builds textual SIDs, including the S-1-22-1-<uid> form for a Unix user.
 */
#include <cstdio>

#include "wire/transforms.h"

namespace qor {

text format_sid(const SidParts& sid) {
    std::string out = "S-" + std::to_string(sid.revision) + "-";
    // With either top authority byte non-zero, all six bytes print as hex, e.g. {1,0,0,0,0,22}
    // gives 0x010000000016.
    if (sid.authority[0] != 0 || sid.authority[1] != 0) {
        out += "0x";
        for (std::uint8_t byte : sid.authority) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out += hex;
        }
    } else {
        // Otherwise the low four bytes print as one decimal number; the default authority gives
        // 22.
        const std::uint32_t low = std::uint32_t{sid.authority[2]} << 24 |
                                  std::uint32_t{sid.authority[3]} << 16 |
                                  std::uint32_t{sid.authority[4]} << 8 | sid.authority[5];
        out += std::to_string(low);
    }
    // Caps the count at the array's 15 slots so a larger sub_count cannot read past it.
    const std::size_t count = std::min(sid.sub_count, std::size(sid.sub_authorities));
    for (std::size_t i = 0; i < count; ++i) {
        out += "-" + std::to_string(sid.sub_authorities[i]);
    }
    return from_latin1(out);
}

text user_sid_text_for_uid(std::uint32_t uid) {
    // Authority 22, sub-authority 1: the form Samba and Windows use for Unix users.
    SidParts sid;
    sid.sub_authorities[0] = 1;
    sid.sub_authorities[1] = uid;
    sid.sub_count = 2;
    return format_sid(sid);
}

}  // namespace qor
