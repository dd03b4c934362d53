#pragma once
// Text transforms used across the client: Base64 as characters, block swaps, the unscramblers of
// line addresses and dial passwords (and their inverses, for the back end and tests), space
// stripping, Simplified-to-Traditional conversion and the user's SID text.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "util/text.h"
#include "wire/deployment.h"

namespace qor {

// Base64 (RFC 4648 alphabet) decoded byte by byte into characters 0-255.
text b64decode(text_view s);
// b64decode(s) written to `out`, which has room for s.size() characters; returns its length.
std::size_t b64decode_to(text_view s, char16_t* out);
// Base64 encoding of characters 0-255 (higher codes are truncated to their low byte).
text b64encode(text_view bytes);

// Characters K+1..2K, then 1..K, then 2K+1..end.
text swapK(text_view s, std::size_t k);
// Inverse of swapK for the same K.
text unswapK(text_view s, std::size_t k);

text unscramble3(text_view s, const ScrambleParams& p);
text scramble3(text_view plain, const ScrambleParams& p);
text unscramble5(text_view s, const ScrambleParams& p);
// `prefix` supplies the H characters that unscramble5 drops (random filler on the back end).
text scramble5(text_view plain, const ScrambleParams& p, text_view prefix);

// Removes every space (code 32); other white space stays.
text strip_spaces(text_view s);

// One-to-one Simplified-to-Traditional character table.
class TraditionalTable {
public:
    TraditionalTable() = default;
    // Loads OpenCC's STCharacters.txt (or any "simplified<TAB>traditional ..." list); keeps only
    // one-to-one BMP mappings, first candidate. Returns false when the file cannot be read.
    bool load_opencc_file(const std::string& path);
    // Names the file to load at the first conversion instead of now: the table serves only the
    // Traditional interface, which most sessions never choose, and reading it costs every start.
    // A file that cannot be read then leaves every text as it is.
    void load_opencc_file_on_first_use(std::string path);
    // The table shipped by the opencc packages, if installed.
    static const char* default_path();
    void add(char16_t simplified, char16_t traditional) { map_[simplified] = traditional; }
    std::size_t size() const;
    // Same length as the input; characters without a mapping are unchanged.
    text to_traditional(text_view s) const;

private:
    void load_pending() const;

    mutable std::unordered_map<char16_t, char16_t> map_;
    struct PendingFile {
        std::once_flag once;
        std::string path;
    };
    // Conversions may run on several threads (the back end's workers); the first one loads.
    std::unique_ptr<PendingFile> pending_;
};

// "S-1-22-1-<uid>", the usual SID form of a Unix user, formatted by the textual SID rules.
struct SidParts {
    std::uint8_t revision = 1;
    std::uint8_t authority[6] = {0, 0, 0, 0, 0, 22};
    std::uint32_t sub_authorities[15] = {};
    std::size_t sub_count = 0;
};
text format_sid(const SidParts& sid);
text user_sid_text_for_uid(std::uint32_t uid);

}  // namespace qor
