#pragma once
// The line list as the session keeps it: areas (INI sections) and their lines (entries) in the
// order of the text, names matched without regard to ASCII letter case, read with the rules of
// every INI document (wire/ini_scan.h).
//
// A list can hold a hundred thousand lines and lives for the whole session, so it is kept
// compact: the area and line names back to back in one UTF-16 buffer (they are shown, searched
// and sorted, so they stay decoded), the values in one byte a character where they fit (always,
// in practice: addresses, rates, codes), and a line is four numbers into those buffers. The tree
// and the line box read the names in place, holding the store alive (AreaLines), so a list
// replaced under them (a refresh, a new login) never leaves them pointing at freed text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/text.h"
#include "wire/folded_index.h"
#include "wire/stored_text.h"

namespace qor {

struct LineListStore {
    struct Entry {
        std::uint32_t key_offset;
        std::uint32_t key_length;
        std::uint32_t value_offset;
        std::uint32_t value_length;  // the top bit: stored in `wide`
    };
    struct Area {
        std::uint32_t name_offset;
        std::uint32_t name_length;
        std::uint32_t first;  // its entries are entries[first, first + count)
        std::uint32_t count;
        FoldedIndex keys;  // key -> first entry of that key, counted from `first`
    };
    static constexpr std::uint32_t kWide = 0x80000000u;

    text_view key(std::uint32_t entry) const {
        const Entry& e = entries[entry];
        return text_view(names).substr(e.key_offset, e.key_length);
    }
    // A repeated key reads the value of its first entry (the store resolved it when reading).
    StoredText value(std::uint32_t entry) const {
        const Entry& e = entries[entry];
        if ((e.value_length & kWide) != 0) {
            return StoredText(text_view(wide).substr(e.value_offset, e.value_length & ~kWide));
        }
        return StoredText(narrow.data() + e.value_offset, e.value_length);
    }
    text_view area_name(const Area& a) const {
        return text_view(names).substr(a.name_offset, a.name_length);
    }

    text names;
    std::string narrow;
    text wide;
    std::vector<Entry> entries;  // area by area, each in the order of the text
    std::vector<Area> areas;
    FoldedIndex area_index;
};

// The lines of one area, in order; keeps the list's store alive while it is held.
class AreaLines {
public:
    AreaLines() = default;
    AreaLines(std::shared_ptr<const LineListStore> store, std::uint32_t first, std::uint32_t count)
        : store_(std::move(store)), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    text_view key(std::size_t i) const { return store_->key(entry(i)); }
    StoredText value(std::size_t i) const { return store_->value(entry(i)); }
    // The line's place in the whole store.
    std::uint32_t entry(std::size_t i) const { return first_ + static_cast<std::uint32_t>(i); }
    const std::shared_ptr<const LineListStore>& store() const { return store_; }

private:
    std::shared_ptr<const LineListStore> store_;
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
};

class LineList {
public:
    LineList();
    explicit LineList(text_view content);
    explicit LineList(const char16_t* content) : LineList(text_view(content)) {}

    // Area names in order of first appearance; a repeated section adds to the first one.
    std::vector<text> sections() const;
    bool has_section(text_view section) const { return find(section) != nullptr; }
    // Line names of an area in order; empty for an unknown area.
    std::vector<text> keys(text_view section) const;
    // The value of (section, key), empty if missing; the first of repeated keys wins.
    text value(text_view section, text_view key) const {
        return stored_value(section, key).to_text();
    }
    // The same as stored, valid while this list's store lives.
    StoredText stored_value(text_view section, text_view key) const;
    std::size_t entry_count(text_view section) const;
    // The lines of an area (none for an unknown one), sharing this list's store.
    AreaLines area(text_view section) const;
    bool empty() const { return store_->areas.empty(); }
    // Bytes held by the text buffers and tables (for the benchmarks).
    std::size_t stored_bytes() const;

private:
    const LineListStore::Area* find(text_view section) const;

    std::shared_ptr<const LineListStore> store_;
};

}  // namespace qor
