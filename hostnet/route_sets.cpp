#include "hostnet/route_sets.h"

namespace qor {

RouteSets RouteSets::parse(text_view ini) {
    RouteSets sets;
    Section* current = nullptr;
    for (const text& raw : split_keep_empty(ini, u"\n")) {
        text line = trim(raw);
        if (line.empty() || line[0] == u';' || line[0] == u'#') {
            continue;
        }
        if (line.front() == u'[' && line.back() == u']') {
            text name = trim(text_view(line).substr(1, line.size() - 2));
            current = nullptr;
            for (auto& s : sets.sections_) {
                if (equals_ignore_ascii_case(s.name, name)) {
                    current = &s;
                }
            }
            if (current == nullptr) {
                sets.sections_.push_back({name, {}});
                current = &sets.sections_.back();
            }
            continue;
        }
        auto eq = line.find(u'=');
        if (current == nullptr || eq == text::npos) {
            continue;
        }
        current->entries.emplace_back(trim(text_view(line).substr(0, eq)),
                                      trim(text_view(line).substr(eq + 1)));
    }
    return sets;
}

const RouteSets::Section* RouteSets::find(text_view section) const {
    for (const auto& s : sections_) {
        if (equals_ignore_ascii_case(s.name, section)) {
            return &s;
        }
    }
    return nullptr;
}

std::vector<text> RouteSets::keys(text_view section) const {
    std::vector<text> out;
    if (const Section* s = find(section)) {
        for (const auto& [key, value] : s->entries) {
            out.push_back(key);
        }
    }
    return out;
}

text RouteSets::value(text_view section, text_view key) const {
    if (const Section* s = find(section)) {
        for (const auto& [k, v] : s->entries) {
            if (equals_ignore_ascii_case(k, key)) {
                return v;
            }
        }
    }
    return {};
}

}  // namespace qor
