#pragma once
// An ordered INI document: sections and entries keep the order of the text, while section and
// key names are matched without regard to ASCII letter case. The line list arrives in this form.
//
// The document keeps one copy of the text; names and values are positions in it, so reading a
// list of 10 000 lines costs no allocation per line.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/text.h"
#include "wire/folded_index.h"

namespace qor {

class IniDocument {
public:
    IniDocument() = default;
    // Reads `content`: "[name]" opens a section, "key=value" (split at the first '=') adds an
    // entry; empty lines, lines starting with ';' and lines before the first section are skipped.
    // A repeated section adds to the first one.
    explicit IniDocument(text_view content) : IniDocument(text(content)) {}
    explicit IniDocument(const char16_t* content) : IniDocument(text(content)) {}
    explicit IniDocument(text&& content);

    // Section names in order of first appearance.
    std::vector<text> sections() const;
    bool has_section(text_view section) const { return find(section) != nullptr; }
    // Keys of a section in order; empty for an unknown section.
    std::vector<text> keys(text_view section) const;
    // The value of (section, key), empty if missing; the first of repeated keys wins.
    text value(text_view section, text_view key) const { return text(value_view(section, key)); }
    // The same, as a view into the document; valid while the document lives unchanged.
    text_view value_view(text_view section, text_view key) const;
    std::size_t entry_count(text_view section) const;
    // The entries of a section in order as (key, value) views, each value being what
    // value_view gives for that key; valid while the document lives unchanged. Listing a large
    // section this way copies no key and looks the section up once.
    std::vector<std::pair<text_view, text_view>> entry_views(text_view section) const;
    bool empty() const { return sections_.empty(); }

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Entry {
        Span key;
        Span value;
    };
    struct Section {
        Span name;
        std::vector<Entry> entries;
        FoldedIndex index;  // key -> first entry of that key
    };

    text_view view(Span s) const { return text_view(content_).substr(s.offset, s.length); }
    Span span(text_view part) const {
        return {static_cast<std::uint32_t>(part.data() - content_.data()),
                static_cast<std::uint32_t>(part.size())};
    }
    Section& section_for(text_view name);
    void add_entry(Section& section, text_view key, text_view value);
    const Section* find(text_view section) const;

    text content_;
    std::vector<Section> sections_;
    FoldedIndex section_index_;
};

}  // namespace qor
