#pragma once
// Core text is UTF-16, like the window toolkit and the rules the client follows: lengths,
// 1-based positions and comparisons are all counted in UTF-16 code units. Conversion to and
// from bytes happens only at the edges (HTTP bodies, the settings store, pppd files, MD5).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

using text = std::u16string;
using text_view = std::u16string_view;

// UTF-8 <-> UTF-16. Invalid input never throws: bad sequences become U+FFFD.
text from_utf8(std::string_view utf8);
std::string to_utf8(text_view s);

// Latin-1 style widening for ASCII literals and byte strings (byte b -> char b).
text from_latin1(std::string_view bytes);
// Narrowing for texts known to hold only codes 0-255 (others become '?').
std::string to_latin1(text_view s);

// Removes leading and trailing characters whose code is 32 or below.
text trim(text_view s);
// The same, as a view into `s`.
text_view trim_view(text_view s);

// Characters a..b, counted from 1, both ends included; a range past the end stops at the end.
text mid_range(text_view s, std::size_t first, std::size_t last);
// Characters from position `first` (counted from 1), `count` of them at most.
text mid(text_view s, std::size_t first, std::size_t count = text::npos);

// 1-based position of `needle` in `s`, 0 when absent (case-sensitive).
std::size_t pos(text_view needle, text_view s);

// Decimal conversions. to_int accepts optional surrounding spaces and a sign.
text to_text(long long value);
std::optional<long long> to_int(text_view s);
long long to_int_or(text_view s, long long fallback);

// Case folding of ASCII letters only; other characters are left alone.
text ascii_lower(text_view s);
text ascii_upper(text_view s);
bool equals_ignore_ascii_case(text_view a, text_view b);

// Replaces every occurrence of `from` by `to` (optionally ignoring ASCII case).
text replace_all(text_view s, text_view from, text_view to, bool ignore_case = false);

bool starts_with(text_view s, text_view prefix);
bool ends_with(text_view s, text_view suffix);

// Splits at every occurrence of `sep`, keeping empty pieces.
std::vector<text> split_keep_empty(text_view s, text_view sep);

}  // namespace qor

// u"..." literals are already std::u16string-compatible; this makes ASCII char literals usable
// where a text is wanted without sprinkling conversions.
inline qor::text operator""_t(const char* s, std::size_t n) {
    return qor::from_utf8(std::string_view(s, n));
}
