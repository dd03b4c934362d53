#pragma once
// The side area bar `sb`: one entry per area, each listing its area (optionally filtered) in the
// line tree when activated. It lies outside the visible window; the first show activates `_zz`.

#include <vector>

#include "util/text.h"

namespace qor {

struct SideBarEntry {
    text caption;         // the area name
    text filter;          // search text applied when the entry lists its area
    bool marked = false;  // drawn green and bold while it is the current entry
};

struct SideBar {
    std::vector<SideBarEntry> entries;
    int _zz = -1;  // the entry the first show activates
    int _XZ = -1;  // the entry currently marked

    void clear() {
        entries.clear();
        _zz = -1;
        _XZ = -1;
    }
    int add(text caption, text filter) {
        entries.push_back({std::move(caption), std::move(filter), false});
        return static_cast<int>(entries.size()) - 1;
    }
    SideBarEntry* at(int i) {
        return i >= 0 && i < static_cast<int>(entries.size())
                   ? &entries[static_cast<std::size_t>(i)]
                   : nullptr;
    }
    void unmark_current() {
        if (auto* e = at(_XZ)) {
            e->marked = false;
        }
    }
};

}  // namespace qor
