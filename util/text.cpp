/*
 * Converts between UTF-8 or Latin-1 bytes and the UTF-16 text type, and provides trimming, case,
 * search, split and number helpers. The position helpers mid, mid_range and pos count characters
 * from 1 and use 0 for "not found". Number parsing accepts only a whole, optionally signed decimal
 * with surrounding spaces. The case helpers change only ASCII letters, which keeps lengths and
 * indices the same for replace_all.
 */
#include "util/text.h"

#include <algorithm>

namespace qor {

text from_utf8(std::string_view in) {
    text out;
    out.reserve(in.size());
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        char32_t cp;
        std::size_t len;
        // The lead byte fixes the sequence length and supplies its payload bits; a continuation
        // byte (10xxxxxx) or any byte from 0xF8 up falls to the else branch.
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            // Each bad byte yields one U+FFFD, and decoding resumes at the next byte.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // For a sequence cut off by the end of input, only the lead byte is replaced here; its
        // continuation bytes are then replaced one by one, so a trailing E4 B8 gives two U+FFFD.
        if (i + len > n) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms by the smallest code point each length may carry: C0 80 decodes
        // to 0, which is below 0x80, so C0 gives U+FFFD and 80 gives another. Surrogate values and
        // values above 0x10FFFF are refused as well.
        static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Worked example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D,
        // and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string to_utf8(text_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate joins the next unit only when that unit is a low surrogate; the extra
        // ++i consumes both units of the pair.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Each byte maps to the code unit of the same value, so any byte string decodes, and to_latin1
// restores it exactly.
text from_latin1(std::string_view bytes) {
    text out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

// Units above 0xFF have no single-byte form and become '?', so a surrogate pair turns into two
// '?'.
std::string to_latin1(text_view s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        out[i] = s[i] <= 0xFF ? static_cast<char>(s[i]) : '?';
    }
    return out;
}

text_view trim_view(text_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    // Treats every unit up to 32 (space and the control characters) as blank; other Unicode spaces
    // are kept.
    while (b < e && s[b] <= 32) {
        ++b;
    }
    while (e > b && s[e - 1] <= 32) {
        --e;
    }
    return s.substr(b, e - b);
}

text trim(text_view s) {
    return text(trim_view(s));
}

// Positions are 1-based and inclusive, with 0 read as 1: (u"abcdef", 2, 4) gives "bcd", and a last
// position past the end is clamped, so (5, 99) gives "ef".
text mid_range(text_view s, std::size_t first, std::size_t last) {
    if (first == 0) {
        first = 1;
    }
    if (last < first || first > s.size()) {
        return {};
    }
    last = std::min(last, s.size());
    return text(s.substr(first - 1, last - first + 1));
}

// Also 1-based; substr clamps the count at the end, so (u"abc", 2, 10) gives "bc", while a start
// past the end or a zero count gives empty.
text mid(text_view s, std::size_t first, std::size_t count) {
    if (first == 0) {
        first = 1;
    }
    if (first > s.size() || count == 0) {
        return {};
    }
    return text(s.substr(first - 1, count));
}

// Returns the 1-based position of the first match, or 0 for none, so finding u"c" in u"abc" gives
// 3; an empty needle also gives 0.
std::size_t pos(text_view needle, text_view s) {
    if (needle.empty()) {
        return 0;
    }
    auto p = s.find(needle);
    return p == text_view::npos ? 0 : p + 1;
}

text to_text(long long value) {
    return from_latin1(std::to_string(value));
}

// Only spaces, not tabs, may surround the number, and one sign is allowed; empty input, a lone
// sign, or anything after the digits yields nullopt.
std::optional<long long> to_int(text_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9') {
        return std::nullopt;
    }
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        // Refuses the next digit once v exceeds 922337203685477579, so v * 10 + 9 always fits in
        // long long and -v stays in range.
        if (v > (9223372036854775807LL - 9) / 10) {
            return std::nullopt;
        }
        v = v * 10 + (s[i] - u'0');
        ++i;
    }
    while (i < s.size() && s[i] == u' ') {
        ++i;
    }
    if (i != s.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

long long to_int_or(text_view s, long long fallback) {
    return to_int(s).value_or(fallback);
}

// Shifts by 32 only within the ASCII letters; every other unit, including non-ASCII letters, comes
// back unchanged.
static char16_t lower_char(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
}
static char16_t upper_char(char16_t c) {
    return (c >= u'a' && c <= u'z') ? c - 32 : c;
}

text ascii_lower(text_view s) {
    text out(s);
    for (auto& c : out) {
        c = lower_char(c);
    }
    return out;
}

text ascii_upper(text_view s) {
    text out(s);
    for (auto& c : out) {
        c = upper_char(c);
    }
    return out;
}

bool equals_ignore_ascii_case(text_view a, text_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_char(a[i]) != lower_char(b[i])) {
            return false;
        }
    }
    return true;
}

// With ignore_case the search runs on lowered copies while the output is taken from the original
// s; this works because lowering keeps every length and index.
text replace_all(text_view s, text_view from, text_view to, bool ignore_case) {
    if (from.empty()) {
        return text(s);
    }
    text out;
    text hay = ignore_case ? ascii_lower(s) : text(s);
    text pat = ignore_case ? ascii_lower(from) : text(from);
    std::size_t start = 0;
    for (;;) {
        auto p = hay.find(pat, start);
        if (p == text::npos) {
            out.append(s.substr(start));
            break;
        }
        out.append(s.substr(start, p - start));
        out.append(to);
        // Resumes after the match, so matches never overlap: replacing "aa" in "aaa" makes one
        // replacement and keeps the trailing "a".
        start = p + from.size();
    }
    return out;
}

bool starts_with(text_view s, text_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool ends_with(text_view s, text_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::vector<text> split_keep_empty(text_view s, text_view sep) {
    std::vector<text> out;
    // An empty separator returns the whole input as a single item.
    if (sep.empty()) {
        out.emplace_back(s);
        return out;
    }
    std::size_t start = 0;
    for (;;) {
        auto p = s.find(sep, start);
        if (p == text_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, p - start));
        // Adjacent or trailing separators give empty items: "a,,b," split on "," yields a, empty,
        // b, empty, and empty input yields one empty item.
        start = p + sep.size();
    }
}

}  // namespace qor
