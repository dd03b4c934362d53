#pragma once
// An ordered INI document: sections and entries keep the order of the text, while section and
// key names are matched without regard to ASCII letter case. The line list arrives in this form.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/text.h"

namespace qor {

class IniDocument {
public:
    IniDocument() = default;
    // Reads `content`: "[name]" opens a section, "key=value" (split at the first '=') adds an
    // entry; empty lines, lines starting with ';' and lines before the first section are skipped.
    explicit IniDocument(text_view content);

    // Section names in order of first appearance.
    std::vector<text> sections() const;
    bool has_section(text_view section) const { return find(section) != nullptr; }
    // Keys of a section in order; empty for an unknown section.
    std::vector<text> keys(text_view section) const;
    // The value of (section, key), empty if missing; the first of repeated keys wins.
    text value(text_view section, text_view key) const;
    std::size_t entry_count(text_view section) const;
    bool empty() const { return sections_.empty(); }

    struct Section {
        text name;
        std::vector<std::pair<text, text>> entries;
        std::unordered_map<text, std::size_t> index;  // folded key -> first entry
    };
    const std::vector<Section>& all_sections() const { return sections_; }

private:
    const Section* find(text_view section) const;
    std::vector<Section> sections_;
    std::unordered_map<text, std::size_t> section_index_;  // folded name -> section
};

}  // namespace qor
