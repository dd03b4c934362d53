/*
 * Parses owned INI text into sections and entries whose names and values are spans into content_,
 * so nothing is copied per entry. Section and key lookups ignore ASCII case through FoldedIndex
 * indexes, which store only positions into sections_ and each section's entries. A section named
 * twice merges into one. A repeated key is kept in entries, but lookups see only its first
 * occurrence.
 */
#include "wire/ini_document.h"

#include "wire/ini_scan.h"

namespace qor {

// content is moved into content_ before the scan, so the views handed to the callbacks point into
// the stored text. current is replaced by each section callback and used by the entries after it.
IniDocument::IniDocument(text&& content) : content_(std::move(content)) {
    Section* current = nullptr;
    ini_scan::scan(
        content_, [&](text_view name) { current = &section_for(name); },
        [&](text_view key, text_view value) { add_entry(*current, key, value); });
}

// A section name seen again returns the existing Section, so "[Net]" followed later by "[net]"
// appends to one section.
IniDocument::Section& IniDocument::section_for(text_view name) {
    const auto h = FoldedIndex::hash(name);
    const auto name_of = [this](std::uint32_t i) { return view(sections_[i].name); };
    if (const auto found = section_index_.find(name, h, name_of)) {
        return sections_[*found];
    }
    // Inserting before push_back makes the stored position equal the index the new section is
    // about to get.
    section_index_.insert_new(h, static_cast<std::uint32_t>(sections_.size()));
    sections_.push_back(Section{span(name), {}, {}});
    return sections_.back();
}

// Only the first occurrence of a key is indexed. Later duplicates still count for keys and
// entry_count, but value_view never reaches them.
void IniDocument::add_entry(Section& section, text_view key, text_view value) {
    const auto h = FoldedIndex::hash(key);
    const auto name_of = [&](std::uint32_t i) { return view(section.entries[i].key); };
    if (!section.index.find(key, h, name_of)) {
        section.index.insert_new(h, static_cast<std::uint32_t>(section.entries.size()));
    }
    section.entries.push_back(Entry{span(key), span(value)});
}

const IniDocument::Section* IniDocument::find(text_view section) const {
    const auto name_of = [this](std::uint32_t i) { return view(sections_[i].name); };
    const auto found = section_index_.find(section, FoldedIndex::hash(section), name_of);
    return found ? &sections_[*found] : nullptr;
}

std::vector<text> IniDocument::sections() const {
    std::vector<text> names;
    names.reserve(sections_.size());
    for (const auto& s : sections_) {
        names.emplace_back(view(s.name));
    }
    return names;
}

std::vector<text> IniDocument::keys(text_view section) const {
    std::vector<text> out;
    if (const auto* s = find(section)) {
        out.reserve(s->entries.size());
        for (const auto& e : s->entries) {
            out.emplace_back(view(e.key));
        }
    }
    return out;
}

// Returns an empty view both for a missing section or key and for a key whose value is empty.
text_view IniDocument::value_view(text_view section, text_view key) const {
    const auto* s = find(section);
    if (s == nullptr) {
        return {};
    }
    const auto name_of = [&](std::uint32_t i) { return view(s->entries[i].key); };
    const auto found = s->index.find(key, FoldedIndex::hash(key), name_of);
    return found ? view(s->entries[*found].value) : text_view{};
}

// With "a=1" followed by "A=2" the pairs are (a,1) and (A,1).
std::vector<std::pair<text_view, text_view>> IniDocument::entry_views(text_view section) const {
    std::vector<std::pair<text_view, text_view>> out;
    const auto* s = find(section);
    if (s == nullptr) {
        return out;
    }
    out.reserve(s->entries.size());
    const auto name_of = [&](std::uint32_t i) { return view(s->entries[i].key); };
    for (const auto& e : s->entries) {
        const text_view key = view(e.key);
        // A repeated key reads the value of its first entry, as value_view does.
        const auto first = s->index.find(key, FoldedIndex::hash(key), name_of);
        out.emplace_back(key, view(first ? s->entries[*first].value : e.value));
    }
    return out;
}

// Repeated keys are counted once per occurrence.
std::size_t IniDocument::entry_count(text_view section) const {
    const auto* s = find(section);
    return s == nullptr ? 0 : s->entries.size();
}

}  // namespace qor
