#pragma once
// The named route sets: an INI-structured document whose sections are sets and whose values
// read "destination|mask[|...]". Keys are free names; only their order counts.

#include <utility>
#include <vector>

#include "util/text.h"

namespace qor {

class RouteSets {
public:
    // An empty store: every set is unknown.
    RouteSets() = default;
    // Sections "[name]", lines "key=value"; blank lines and lines starting with ";" or "#" are
    // skipped. Section and key names compare without regard to ASCII case.
    static RouteSets parse(text_view ini);

    // The keys of `section` in file order; empty for an unknown section.
    std::vector<text> keys(text_view section) const;
    // The value of the first `key` of `section`; empty when absent.
    text value(text_view section, text_view key) const;

private:
    struct Section {
        text name;
        std::vector<std::pair<text, text>> entries;
    };
    const Section* find(text_view section) const;
    std::vector<Section> sections_;
};

}  // namespace qor
