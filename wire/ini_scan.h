#pragma once
// The INI reading rules, shared by every document built from INI text: lines end at CR or LF,
// "[name]" opens a section, "key=value" (split at the first '=') is an entry, blanks around names
// and values are dropped, and empty lines, lines starting with ';' and entries before the first
// section are skipped.

#include <cstddef>

#include "util/text.h"

namespace qor::ini_scan {

// Calls on_section(name) for each section line and on_entry(key, value) for each entry that
// follows a section; the views point into `content`.
template <class OnSection, class OnEntry>
void scan(text_view content, OnSection&& on_section, OnEntry&& on_entry) {
    bool in_section = false;
    std::size_t start = 0;
    while (start <= content.size()) {
        const char16_t* p = content.data() + start;
        const char16_t* const end = content.data() + content.size();
        while (p != end && *p != u'\r' && *p != u'\n') {
            ++p;
        }
        const std::size_t stop = static_cast<std::size_t>(p - content.data());
        const text_view line = trim_view(content.substr(start, stop - start));
        start = stop + 1;
        if (line.empty() || line.front() == u';') {
            continue;
        }
        if (line.front() == u'[' && line.back() == u']') {
            in_section = true;
            on_section(trim_view(line.substr(1, line.size() - 2)));
        } else if (in_section) {
            const std::size_t eq = line.find(u'=');
            const text_view key = trim_view(eq == text_view::npos ? line : line.substr(0, eq));
            const text_view value =
                eq == text_view::npos ? line.substr(line.size()) : trim_view(line.substr(eq + 1));
            on_entry(key, value);
        }
    }
}

}  // namespace qor::ini_scan
