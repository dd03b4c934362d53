/*
 * Keeps the route sets as an ordered list of sections, each an ordered list of key/value pairs.
 * They are filled by parse, which accepts anything, or by load, which checks each value and
 * reports problems, and are combined by merge. Both readers go through section_named, so a
 * repeated or differently cased header reopens the existing set instead of making a second one.
 */
#include "hostnet/route_sets.h"

#include "hostnet/address_text.h"
#include "platform/routing_table.h"

namespace qor {

namespace {

// What is wrong with a route value; nullopt for a value the host would take as given.
std::optional<RouteSetProblem> route_value_problem(const text& value) {
    auto fields = split_keep_empty(value, u"|");
    if (fields.size() < 2 || fields[1].empty()) {
        return fields[0].empty() ? RouteSetProblem::NotAnAddress : RouteSetProblem::MissingMask;
    }
    auto destination = dotted_to_address(fields[0]);
    auto mask = dotted_to_address(fields[1]);
    if (!destination || !mask) {
        return RouteSetProblem::NotAnAddress;
    }
    if (!mask_prefix_length(*mask)) {
        return RouteSetProblem::MaskNotPrefix;
    }
    // The kernel refuses such a route; the list would then show a route that never went in.
    if ((*destination & *mask) != *destination) {
        return RouteSetProblem::HostBitsSet;
    }
    return std::nullopt;
}

}  // namespace

// Finds the section or creates it, appending any new one, so store order is order of first
// appearance. The returned reference lasts only until the next section is appended; parse and load
// replace their pointer at every header, so they never keep an older one.
RouteSets::Section& RouteSets::section_named(const text& name) {
    for (auto& s : sections_) {
        if (equals_ignore_ascii_case(s.name, name)) {
            return s;
        }
    }
    sections_.push_back({name, {}});
    return sections_.back();
}

RouteSets RouteSets::parse(text_view ini) {
    RouteSets sets;
    Section* current = nullptr;
    for (const text& raw : split_keep_empty(ini, u"\n")) {
        text line = trim(raw);
        if (line.empty() || line[0] == u';' || line[0] == u'#') {
            continue;
        }
        if (line.front() == u'[' && line.back() == u']') {
            current = &sets.section_named(trim(text_view(line).substr(1, line.size() - 2)));
            continue;
        }
        auto eq = line.find(u'=');
        // Lines before the first header and lines without "=" are dropped silently, and "=x"
        // yields an empty key.
        if (current == nullptr || eq == text::npos) {
            continue;
        }
        current->entries.emplace_back(trim(text_view(line).substr(0, eq)),
                                      trim(text_view(line).substr(eq + 1)));
    }
    return sets;
}

RouteSets RouteSets::load(text_view ini, const text& source, std::vector<RouteSetNotice>& notices) {
    RouteSets sets;
    Section* current = nullptr;
    bool reserved = false;
    bool overflow_told = false;
    std::size_t line_number = 0;
    for (const text& raw : split_keep_empty(ini, u"\n")) {
        // Every line is counted, blank and comment lines included, so a notice gives the line
        // number an editor shows.
        ++line_number;
        text line = trim(raw);
        if (line_number == 1 && !line.empty() && line.front() == u'\uFEFF') {
            line = trim(text_view(line).substr(1));  // a byte-order mark some editors write
        }
        if (line.empty() || line[0] == u';' || line[0] == u'#') {
            continue;
        }
        auto notice = [&](RouteSetProblem problem) {
            notices.push_back({source, line_number, line, problem});
        };
        if (line.front() == u'[' && line.back() == u']') {
            text name = trim(text_view(line).substr(1, line.size() - 2));
            // The selector's first entry means the global mode: a set of that name could never
            // be chosen, and an empty name is no set at all.
            reserved = name.empty() || name == kGlobalModeName;
            // Each header resets the current set, the reserved flag and the overflow flag, so a
            // reserved header silences only the lines up to the next header.
            current = nullptr;
            overflow_told = false;
            if (reserved) {
                notice(RouteSetProblem::ReservedName);
            } else {
                current = &sets.section_named(name);
                overflow_told = current->entries.size() >= kMaxRouteSetKeys;
            }
            continue;
        }
        auto eq = line.find(u'=');
        if (reserved) {
            continue;  // told once, at the section's head
        }
        if (current == nullptr || eq == text::npos) {
            notice(RouteSetProblem::NotInASet);
            continue;
        }
        // The cap is checked before the value is read, so every line past the limit is dropped
        // whatever it holds, and only the first of them gets a notice.
        if (current->entries.size() >= kMaxRouteSetKeys) {
            if (!overflow_told) {
                notice(RouteSetProblem::TooManyKeys);
                overflow_told = true;
            }
            continue;
        }
        text key = trim(text_view(line).substr(0, eq));
        text value = trim(text_view(line).substr(eq + 1));
        // An empty value is kept as a free slot with no notice; only a non-empty value is checked.
        if (!value.empty()) {
            if (auto problem = route_value_problem(value)) {
                notice(*problem);
                value.clear();  // the slot stays free so that the later routes keep their places
            }
        }
        current->entries.emplace_back(std::move(key), std::move(value));
    }
    return sets;
}

void RouteSets::merge(const RouteSets& later) {
    for (const auto& s : later.sections_) {
        // The entries are replaced whole, but the section keeps the name it already had here:
        // merging "GAMES" over "Games" leaves "Games".
        section_named(s.name).entries = s.entries;
    }
}

std::vector<text> RouteSets::names() const {
    std::vector<text> out;
    for (const auto& s : sections_) {
        out.push_back(s.name);
    }
    return out;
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

// Keys may repeat within a set: keys() lists every one, but this returns the value of the first
// match only.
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
