#include "wire/ini_document.h"

namespace qor {

namespace {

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

std::size_t line_end(text_view content, std::size_t from) {
    const char16_t* p = content.data() + from;
    const char16_t* const end = content.data() + content.size();
    while (p != end && *p != u'\r' && *p != u'\n') {
        ++p;
    }
    return static_cast<std::size_t>(p - content.data());
}

}  // namespace

IniDocument::IniDocument(text&& content) : content_(std::move(content)) {
    const text_view all(content_);
    Section* current = nullptr;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = line_end(all, start);
        const text_view line = trim_view(all.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == u';') {
            continue;
        }
        if (line.front() == u'[' && line.back() == u']') {
            current = &section_for(trim_view(line.substr(1, line.size() - 2)));
        } else if (current != nullptr) {
            add_entry(*current, line);
        }
    }
}

IniDocument::Section& IniDocument::section_for(text_view name) {
    const auto h = FoldedIndex::hash(name);
    const auto name_of = [this](std::uint32_t i) { return view(sections_[i].name); };
    if (const auto found = section_index_.find(name, h, name_of)) {
        return sections_[*found];
    }
    section_index_.insert_new(h, static_cast<std::uint32_t>(sections_.size()));
    sections_.push_back(Section{span(name), {}, {}});
    return sections_.back();
}

void IniDocument::add_entry(Section& section, text_view line) {
    const std::size_t eq = line.find(u'=');
    const text_view key = trim_view(eq == text_view::npos ? line : line.substr(0, eq));
    const text_view value =
        eq == text_view::npos ? line.substr(line.size()) : trim_view(line.substr(eq + 1));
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

text_view IniDocument::value_view(text_view section, text_view key) const {
    const auto* s = find(section);
    if (s == nullptr) {
        return {};
    }
    const auto name_of = [&](std::uint32_t i) { return view(s->entries[i].key); };
    const auto found = s->index.find(key, FoldedIndex::hash(key), name_of);
    return found ? view(s->entries[*found].value) : text_view{};
}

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

std::size_t IniDocument::entry_count(text_view section) const {
    const auto* s = find(section);
    return s == nullptr ? 0 : s->entries.size();
}

}  // namespace qor
