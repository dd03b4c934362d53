/*
 * Parses INI text line by line into sections kept in the order they first appear, each holding its
 * entries in text order. Hash indexes map ASCII-lowercased names to positions, so lookups ignore
 * letter case. The constructor fills sections_ and section_index_. find() resolves a section name
 * through the folded index, and every other accessor reads through find(), returning empty results
 * for an unknown section or key.
 */
#include "catalogue/ini_document.h"

namespace qor {

namespace {

// Any code unit at or below 32 counts as blank, so tabs and other control characters are trimmed
// along with spaces.
bool is_blank(char16_t c) {
    return c <= 32;
}

text_view trim_view(text_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_blank(s[b])) {
        ++b;
    }
    while (e > b && is_blank(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}

text fold(text_view s) {
    return ascii_lower(s);
}

}  // namespace

IniDocument::IniDocument(text_view content) {
    Section* current = nullptr;
    std::size_t start = 0;
    // The test is `<=` so that text without a final newline still yields its last line; when the
    // text ends with a newline, the last pass sees an empty line and skips it.
    while (start <= content.size()) {
        // CR and LF each end a line, so a CRLF pair leaves an empty line between them, which the
        // empty check below drops.
        std::size_t end = content.find_first_of(u"\r\n", start);
        if (end == text_view::npos) {
            end = content.size();
        }
        const text_view line = trim_view(content.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == u';') {
            continue;
        }
        // Both brackets must survive trimming: "[a" is not a header and becomes a key-only entry
        // if a section is open, while "[]" opens a section with an empty name.
        if (line.front() == u'[' && line.back() == u']') {
            const text name(trim_view(line.substr(1, line.size() - 2)));
            auto folded = fold(name);
            auto it = section_index_.find(folded);
            if (it == section_index_.end()) {
                // A repeated section adds to the first one, so none of its lines is lost.
                it = section_index_.emplace(std::move(folded), sections_.size()).first;
                sections_.push_back(Section{name, {}, {}});
            }
            // The pointer is taken after any push_back into sections_, so a later reallocation
            // cannot leave it dangling; the next header reassigns it anyway.
            current = &sections_[it->second];
            continue;
        }
        // Lines before the first header have no section to go into and are dropped.
        if (current == nullptr) {
            continue;
        }
        const std::size_t eq = line.find(u'=');
        // The split is at the first '=', so "a = b = c" gives key "a" and value "b = c"; a line
        // without '=' is all key with an empty value.
        text key(trim_view(eq == text_view::npos ? line : line.substr(0, eq)));
        text value(eq == text_view::npos ? text_view{} : trim_view(line.substr(eq + 1)));
        // emplace leaves an existing mapping untouched, so after "k=1" and "K=2" value(k) is "1",
        // while entries and keys() still hold both lines.
        current->index.emplace(fold(key), current->entries.size());
        current->entries.emplace_back(std::move(key), std::move(value));
    }
}

const IniDocument::Section* IniDocument::find(text_view section) const {
    auto it = section_index_.find(fold(section));
    // The pointer stays valid only while the document is unchanged.
    return it == section_index_.end() ? nullptr : &sections_[it->second];
}

std::vector<text> IniDocument::sections() const {
    std::vector<text> names;
    names.reserve(sections_.size());
    for (const auto& s : sections_) {
        names.push_back(s.name);
    }
    return names;
}

std::vector<text> IniDocument::keys(text_view section) const {
    std::vector<text> out;
    if (const auto* s = find(section)) {
        out.reserve(s->entries.size());
        for (const auto& e : s->entries) {
            out.push_back(e.first);
        }
    }
    return out;
}

text IniDocument::value(text_view section, text_view key) const {
    const auto* s = find(section);
    if (s == nullptr) {
        return {};
    }
    auto it = s->index.find(fold(key));
    return it == s->index.end() ? text{} : s->entries[it->second].second;
}

std::size_t IniDocument::entry_count(text_view section) const {
    const auto* s = find(section);
    return s == nullptr ? 0 : s->entries.size();
}

}  // namespace qor
