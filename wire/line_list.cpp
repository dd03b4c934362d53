/*
 * Builds the compact line-list store from INI text and answers lookups against it. read_store
 * drives ini_scan::scan with two callbacks: on_section finds or creates an area and points
 * `current` at that area's gathered entries, and on_entry appends the key name and, for a
 * first-seen key, its value to the shared buffers. After the scan, the gathered entries are copied
 * area by area into one entries vector, so each area owns the range [first, first + count). Every
 * LineList query goes through find, then through the area's key index, whose positions count from
 * `first`.
 */
#include "wire/line_list.h"

#include <stdexcept>

#include "wire/ini_scan.h"

namespace qor {

namespace {

// The top bit of a value length marks wide storage, so every stored offset and length must stay
// below kWide (2^31); larger ones throw length_error.
std::uint32_t checked_u32(std::size_t n) {
    // Positions are 32-bit; a reply of 4 GiB never arrives (the transport limits replies).
    if (n >= LineListStore::kWide) {
        throw std::length_error("line list too large");
    }
    return static_cast<std::uint32_t>(n);
}

// True for an empty view; otherwise only when every character is at most 0xFF and so fits in one
// byte of `narrow`.
bool fits_in_bytes(text_view s) {
    for (const char16_t c : s) {
        if (c > 0xFF) {
            return false;
        }
    }
    return true;
}

// Reads the text into a store: entries are first gathered per area (a repeated section adds to
// the first one, wherever it stands), then laid out area by area.
std::shared_ptr<const LineListStore> read_store(text_view content) {
    auto store = std::make_shared<LineListStore>();
    struct Gathered {
        std::vector<LineListStore::Entry> entries;
        FoldedIndex keys;
    };
    std::vector<Gathered> gathered;
    // Returns the offset the name starts at, taken before appending, so it stays valid as `names`
    // grows.
    const auto append_name = [&](text_view name) {
        const std::uint32_t offset = checked_u32(store->names.size());
        store->names.append(name);
        return offset;
    };
    // scan calls on_entry only after a section line, so `current` is set whenever on_entry runs.
    Gathered* current = nullptr;
    const auto area_name_of = [&](std::uint32_t i) { return store->area_name(store->areas[i]); };
    const auto on_section = [&](text_view name) {
        const auto h = FoldedIndex::hash(name);
        // A repeated section, matched regardless of case, resumes gathering into its earlier area.
        if (const auto found = store->area_index.find(name, h, area_name_of)) {
            current = &gathered[*found];
            return;
        }
        // The new area's number is its position, which areas, gathered and area_index share.
        const auto index = static_cast<std::uint32_t>(store->areas.size());
        store->area_index.insert_new(h, index);
        const std::uint32_t offset = append_name(name);
        store->areas.push_back({offset, checked_u32(name.size()), 0, 0, {}});
        gathered.emplace_back();
        // Reset after every emplace_back, because growing `gathered` may move its elements.
        current = &gathered.back();
    };
    const auto on_entry = [&](text_view key, text_view value) {
        auto& area = *current;
        const auto key_of = [&](std::uint32_t i) {
            return text_view(store->names)
                .substr(area.entries[i].key_offset, area.entries[i].key_length);
        };
        const auto h = FoldedIndex::hash(key);
        // key_of reads positions within this area's gathered entries, the same positions that
        // later count from the area's `first`.
        const auto first = area.keys.find(key, h, key_of);
        LineListStore::Entry entry{append_name(key), checked_u32(key.size()), 0, 0};
        // A repeated key still gets its own name, so keys() lists it, but it points at the first
        // entry's value and drops its own.
        if (first) {
            entry.value_offset = area.entries[*first].value_offset;
            entry.value_length = area.entries[*first].value_length;
        } else {
            area.keys.insert_new(h, static_cast<std::uint32_t>(area.entries.size()));
            if (fits_in_bytes(value)) {
                entry.value_offset = checked_u32(store->narrow.size());
                entry.value_length = checked_u32(value.size());
                for (const char16_t c : value) {
                    store->narrow.push_back(static_cast<char>(static_cast<unsigned char>(c)));
                }
            } else {
                entry.value_offset = checked_u32(store->wide.size());
                // For example, a 5-character value with a character above 0xFF is stored with
                // length 0x80000005.
                entry.value_length = checked_u32(value.size()) | LineListStore::kWide;
                store->wide.append(value);
            }
        }
        area.entries.push_back(entry);
    };
    ini_scan::scan(content, on_section, on_entry);

    std::size_t total = 0;
    for (const auto& g : gathered) {
        total += g.entries.size();
    }
    // Reserving the total once avoids repeated growth while the areas are copied in.
    store->entries.reserve(total);
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        auto& area = store->areas[i];
        area.first = checked_u32(store->entries.size());
        area.count = checked_u32(gathered[i].entries.size());
        area.keys = std::move(gathered[i].keys);
        store->entries.insert(store->entries.end(), gathered[i].entries.begin(),
                              gathered[i].entries.end());
        // Each area's gathered entries are freed once copied, which lowers the peak memory of the
        // layout.
        gathered[i] = {};
    }
    // The buffers grew by doubling; the list lives all session, so it keeps no slack.
    store->names.shrink_to_fit();
    store->narrow.shrink_to_fit();
    store->wide.shrink_to_fit();
    return store;
}

}  // namespace

// An empty store keeps store_ non-null, so empty(), find and the other queries can dereference it.
LineList::LineList() : store_(std::make_shared<LineListStore>()) {}

LineList::LineList(text_view content) : store_(read_store(content)) {}

const LineListStore::Area* LineList::find(text_view section) const {
    const auto name_of = [this](std::uint32_t i) { return store_->area_name(store_->areas[i]); };
    const auto found = store_->area_index.find(section, FoldedIndex::hash(section), name_of);
    return found ? &store_->areas[*found] : nullptr;
}

std::vector<text> LineList::sections() const {
    std::vector<text> out;
    out.reserve(store_->areas.size());
    for (const auto& a : store_->areas) {
        out.emplace_back(store_->area_name(a));
    }
    return out;
}

std::vector<text> LineList::keys(text_view section) const {
    std::vector<text> out;
    if (const auto* a = find(section)) {
        out.reserve(a->count);
        for (std::uint32_t i = 0; i < a->count; ++i) {
            out.emplace_back(store_->key(a->first + i));
        }
    }
    return out;
}

StoredText LineList::stored_value(text_view section, text_view key) const {
    const auto* a = find(section);
    if (a == nullptr) {
        return {};
    }
    const auto key_of = [&](std::uint32_t i) { return store_->key(a->first + i); };
    const auto found = a->keys.find(key, FoldedIndex::hash(key), key_of);
    // The index gives a position within the area, so it is offset by `first` to reach the stored
    // entry.
    return found ? store_->value(a->first + *found) : StoredText{};
}

std::size_t LineList::entry_count(text_view section) const {
    const auto* a = find(section);
    return a == nullptr ? 0 : a->count;
}

AreaLines LineList::area(text_view section) const {
    const auto* a = find(section);
    // An unknown area still yields lines holding the store, with count 0.
    return a == nullptr ? AreaLines(store_, 0, 0) : AreaLines(store_, a->first, a->count);
}

std::size_t LineList::stored_bytes() const {
    // Counts capacities, not sizes; the FoldedIndex tables are not included in the total.
    return store_->names.capacity() * sizeof(char16_t) + store_->narrow.capacity() +
           store_->wide.capacity() * sizeof(char16_t) +
           store_->entries.capacity() * sizeof(LineListStore::Entry) +
           store_->areas.capacity() * sizeof(LineListStore::Area);
}

}  // namespace qor
