/*
 * Keeps the line tree's rows in compact form. Each LineNode holds an id, a line value that is
 * either a catalogue entry index or an index into own_ flagged with kOwnRecord, and a delay that
 * is either a number or an index into words_. order_ maps each row to a node slot and position_
 * maps each slot back to its row; push and sort keep the two inverse to each other. Ids run from
 * first_id_ up to next_id_, so a node's slot is its id minus first_id_, and clear moves first_id_
 * forward so that old ids stop resolving. Cell texts, records and sort keys are read back on
 * demand from the catalogue store or from own_.
 */
#include "catalogue/line_tree.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "catalogue/line_catalogue.h"
#include "util/stable_radix_order.h"

namespace qor {

namespace {
// This is the sort key for "NA" and for any delay text that does not read as a number, so such
// rows sort after every measured delay smaller than it.
constexpr long long kNotMeasured = 37000000;
// Word indexes start at 1, since 0 in delay_word means the delay is the number in delay_ms.
constexpr std::uint16_t kNotMeasuredWord = 1;  // words_[0] is "NA"

// Equal keys give -1 in ascending order, so the first node goes first; in descending order they
// give 1.
int three_way(bool first_greater, SortDirection direction) {
    // Equal keys count as "not greater", so they never compare as equal on the sort column.
    if (direction == SortDirection::Ascending) {
        return first_greater ? 1 : -1;
    }
    return first_greater ? -1 : 1;
}

// The order the header's comparison gives, as a total order on (key, place before the sort):
// ascending keeps equal keys in their order, descending reverses them, exactly as a merge that
// takes the left node whenever the comparison is not positive. So any sort of (key, place) pairs
// gives the same rows, and descending is ascending reversed.
template <class Key, class Less>
std::vector<std::uint32_t> sorted_places(std::vector<std::pair<Key, std::uint32_t>>& keyed,
                                         Less less, SortDirection direction) {
    // Ties are broken by the row held before the sort, which makes the comparison a total order,
    // so std::sort gives the same result a stable sort would.
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (less(a.first, b.first)) {
            return true;
        }
        if (less(b.first, a.first)) {
            return false;
        }
        return a.second < b.second;
    });
    std::vector<std::uint32_t> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        order[i] = keyed[i].second;
    }
    // Reversing the whole ascending order also reverses ties, so rows with equal keys come out in
    // the opposite of their earlier order.
    if (direction == SortDirection::Descending) {
        std::reverse(order.begin(), order.end());
    }
    return order;
}
}  // namespace

long long delay_sort_key(const text& delay) {
    // For example, "123" gives 123 and "NA" gives kNotMeasured.
    return to_int_or(delay, kNotMeasured);
}

// words_ starts with "NA" so that kNotMeasuredWord names it from the first push; its paint value
// of 0 goes unused because cell_style returns early for that word.
LineTree::LineTree(std::string name)
    : Control(std::move(name)),
      columns{{{u"线路名称", 150}, {u"延时(ms)", 80}, {u"在线率", 70}, {u"L2TP", 55}}},
      words_{{u"NA", kNotMeasured, 0}} {}

void LineTree::set_column_caption(std::size_t column, text caption) {
    // Only an actual change of caption triggers a notification.
    if (column < columns.size() && columns[column].caption != caption) {
        columns[column].caption = std::move(caption);
        changed();
    }
}

void LineTree::clear() {
    nodes_.clear();
    // shrink_to_fit gives back the memory of a large area instead of just emptying the vectors.
    nodes_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    position_.clear();
    position_.shrink_to_fit();
    own_.clear();
    // Unbinding the source lets the next add_line bind the tree to another catalogue store; words_
    // survives, so delay words already known keep their indexes.
    source_.reset();
    // The ids of cleared nodes now fall below first_id_, so find and row_of stop resolving them,
    // and ids keep counting up instead of starting over.
    first_id_ = next_id_;
    focused_ = 0;
    in_sort_order_ = false;
    changed();
}

LineNode& LineTree::push(std::uint32_t line) {
    const line_node_id id = next_id_++;
    const auto slot = static_cast<std::uint32_t>(nodes_.size());
    // A new node takes the last row: its position is the row count before this push.
    position_.push_back(static_cast<std::uint32_t>(order_.size()));
    order_.push_back(slot);
    nodes_.push_back(LineNode{id, line, kNotMeasuredWord, 0, 0});
    // An appended row may break the current sort, so the tree no longer counts as sorted.
    in_sort_order_ = false;
    changed();
    // The reference holds only until the next push reallocates nodes_.
    return nodes_.back();
}

const LineNode& LineTree::add(ps record) {
    const auto index = static_cast<std::uint32_t>(own_.size());
    // The delay and lost count are copied before the record is moved into own_, and are then
    // applied to the node; for example, the third own record is flagged as kOwnRecord | 2.
    const text delay = record.delay;
    const std::int32_t losttimes = record.losttimes;
    own_.push_back(std::move(record));
    LineNode& node = push(LineNode::kOwnRecord | index);
    set_delay(node, delay);
    node.losttimes = losttimes;
    return node;
}

void LineTree::set_l2tp_texts(text yes, text no) {
    l2tp_yes_ = std::move(yes);
    l2tp_no_ = std::move(no);
}

const LineNode& LineTree::add_line(const AreaLines& lines, std::size_t i) {
    // A tree binds to the catalogue store it first lists from; lines from another store throw
    // until clear unbinds it.
    if (source_ == nullptr) {
        source_ = lines.store();
    } else if (source_ != lines.store()) {
        throw std::logic_error("line tree: lines of two catalogues");
    }
    return push(lines.entry(i));
}

LineNode* LineTree::find(line_node_id id) {
    return const_cast<LineNode*>(std::as_const(*this).find(id));
}

const LineNode* LineTree::find(line_node_id id) const {
    // Ids outside [first_id_, next_id_), whether cleared or never issued, resolve to no node.
    if (id < first_id_ || id >= next_id_) {
        return nullptr;
    }
    return &nodes_[static_cast<std::size_t>(id - first_id_)];
}

long LineTree::row_of(line_node_id id) const {
    if (id < first_id_ || id >= next_id_) {
        return -1;
    }
    return position_[static_cast<std::size_t>(id - first_id_)];
}

void LineTree::reserve(std::size_t count) {
    nodes_.reserve(count);
    order_.reserve(count);
    position_.reserve(count);
}

LineNode* LineTree::next(line_node_id id) {
    const LineNode* node = find(id);
    if (node == nullptr) {
        return nullptr;
    }
    // The node's offset in nodes_ is its slot, position_ gives that slot's row, and order_ gives
    // the node on the next row; the last row has no next node.
    const std::size_t row = position_[static_cast<std::size_t>(node - nodes_.data())];
    return row + 1 < order_.size() ? &nodes_[order_[row + 1]] : nullptr;
}

void LineTree::set_focused(line_node_id id) {
    // An id that no longer resolves is turned into 0, so focus never names a missing node.
    if (id != 0 && find(id) == nullptr) {
        id = 0;
    }
    assign(focused_, id);
}

const ps* LineTree::own(const LineNode& node) const {
    // The flag bit is masked off to get the index into own_.
    return (node.line & LineNode::kOwnRecord) != 0 ? &own_[node.line & ~LineNode::kOwnRecord]
                                                   : nullptr;
}

std::array<StoredText, 5> LineTree::fields(const LineNode& node) const {
    return line_value_fields(source_->value(node.line));
}

text_view LineTree::name(const LineNode& node) const {
    if (const ps* r = own(node)) {
        return r->name;
    }
    return source_->key(node.line);
}

text LineTree::delay(const LineNode& node) const {
    // Delay word 0 means the stored number, which is shown as its decimal text.
    if (node.delay_word == 0) {
        return to_text(node.delay_ms);
    }
    return words_[node.delay_word - 1].word;
}

void LineTree::set_delay(LineNode& node, text_view delay) {
    // A measured delay is kept as its number; any other text (the failure words of the
    // languages, "NA") once in the tree's short list of words.
    if (const auto value = to_int(delay);
        value && *value >= std::numeric_limits<std::int32_t>::min() &&
        *value <= std::numeric_limits<std::int32_t>::max() && to_text(*value) == delay) {
        // This point is reached only for canonical int32 text: "120" is stored as 120, while
        // "0120" or "+5", which would not print back the same, go on to the word list.
        node.delay_word = 0;
        node.delay_ms = static_cast<std::int32_t>(*value);
        return;
    }
    // The word list is searched one by one; a known word is reused by its 1-based index.
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (words_[i].word == delay) {
            node.delay_word = static_cast<std::uint16_t>(i + 1);
            return;
        }
    }
    // The check keeps the new 1-based index within a uint16_t: a list at 65535 words throws before
    // a push would overflow the index.
    if (words_.size() >= std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("line tree: too many delay words");
    }
    // A new word sorts by its number when to_int_or can read one and by kNotMeasured otherwise,
    // and it paints by that number or by 0; "0120" sorts and paints as 120.
    words_.push_back({text(delay), to_int_or(delay, kNotMeasured), to_int_or(delay, 0)});
    node.delay_word = static_cast<std::uint16_t>(words_.size());
}

text LineTree::onlinerate(const LineNode& node) const {
    if (const ps* r = own(node)) {
        return r->onlinerate;
    }
    return fields(node)[1].to_text();
}

text LineTree::l2tpstatus(const LineNode& node) const {
    if (const ps* r = own(node)) {
        return r->l2tpstatus;
    }
    // A node backed by the catalogue derives its L2TP text from field 2, using the two texts fixed
    // when the area was listed.
    return supports_l2tp(fields(node)[2]) ? l2tp_yes_ : l2tp_no_;
}

text LineTree::marknum(const LineNode& node) const {
    if (const ps* r = own(node)) {
        return r->marknum;
    }
    return fields(node)[3].to_text();
}

text LineTree::scrambled_server(const LineNode& node) const {
    if (const ps* r = own(node)) {
        return r->scrambled_server;
    }
    return fields(node)[0].to_text();
}

// Builds a full ps copy whose server address stays scrambled; line_address unscrambles it when
// needed.
ps LineTree::record(const LineNode& node) const {
    ps r;
    r.scrambled_server = scrambled_server(node);
    r.name = text(name(node));
    r.delay = delay(node);
    r.losttimes = node.losttimes;
    r.onlinerate = onlinerate(node);
    r.l2tpstatus = l2tpstatus(node);
    r.marknum = marknum(node);
    return r;
}

// This only records the column and direction; the rows are not reordered until sort() runs.
void LineTree::set_sort(int column, SortDirection direction) {
    sort_column_ = column;
    sort_direction_ = direction;
}

void LineTree::header_click(int column) {
    sort_column_ = column;
    // Every click flips the direction, even when the column changes: ascending on column 0
    // followed by a click on column 1 sorts column 1 descending.
    sort_direction_ = sort_direction_ == SortDirection::Ascending ? SortDirection::Descending
                                                                  : SortDirection::Ascending;
    sort();
}

// Only the sort column compares; every other column gives 0, and on the sort column equal keys
// give ±1 through three_way, never 0.
int LineTree::compare(const ps& first, const ps& second, int column) const {
    if (column != sort_column_) {
        return 0;
    }
    bool greater = false;
    switch (column) {
        case 0:
            greater = first.name > second.name;
            break;
        case 1:
            // Delays compare by number key, so "NA" ranks above any measured delay that is smaller
            // than kNotMeasured.
            greater = qor::delay_sort_key(first.delay) > qor::delay_sort_key(second.delay);
            break;
        case 2:
            // Online rates compare as text, so "9" ranks above "10".
            greater = first.onlinerate > second.onlinerate;
            break;
        case 3:
            greater = first.l2tpstatus > second.l2tpstatus;
            break;
        default:
            return 0;
    }
    return three_way(greater, sort_direction_);
}

long long LineTree::delay_sort_key(const LineNode& node) const {
    // The key is the number itself for a numeric delay, or the word's stored sort key otherwise.
    return node.delay_word == 0 ? node.delay_ms : words_[node.delay_word - 1].sort_key;
}

void LineTree::sort() {
    // A column outside 0..3 leaves the rows as they are and marks the tree as unsorted.
    in_sort_order_ = sort_column_ >= 0 && sort_column_ <= 3;
    if (!in_sort_order_ || nodes_.size() < 2) {
        changed();
        return;
    }
    const auto n = static_cast<std::uint32_t>(nodes_.size());
    // `order` lists the current rows in their new order.
    std::vector<std::uint32_t> order;
    if (sort_column_ == 1) {
        // Delays fit in 32 bits but for odd words: then the keys order in linear time, so a
        // speed test's re-sorts of a large area grow with the area, not faster. The nodes are
        // read in the order they lie, the keys then put in row order.
        std::vector<std::uint32_t> by_node;
        by_node.reserve(n);
        bool fits = true;
        // The loop stops at the first key that does not fit; only a word whose number lies beyond
        // the int32 range can cause this.
        for (std::uint32_t i = 0; i < n && fits; ++i) {
            const long long key = delay_sort_key(nodes_[i]);
            fits = key >= std::numeric_limits<std::int32_t>::min() &&
                   key <= std::numeric_limits<std::int32_t>::max();
            // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF
            // and 0 becomes 0x80000000.
            by_node.push_back(static_cast<std::uint32_t>(key) ^ 0x80000000u);
        }
        if (fits) {
            std::vector<std::uint32_t> keys;
            keys.reserve(n);
            // The keys are laid out by their current row, so the resulting order refers to rows,
            // as sorted_places does, and ties keep their row order.
            for (std::uint32_t row = 0; row < n; ++row) {
                keys.push_back(by_node[order_[row]]);
            }
            // by_node is released before the radix pass makes its own allocations.
            by_node = {};
            order = stable_radix_order(keys);
            if (sort_direction_ == SortDirection::Descending) {
                std::reverse(order.begin(), order.end());
            }
        } else {
            // The comparison sort with the row as tie-breaker gives the same result the radix path
            // would.
            std::vector<std::pair<long long, std::uint32_t>> keyed(n);
            for (std::uint32_t row = 0; row < n; ++row) {
                keyed[row] = {delay_sort_key(nodes_[order_[row]]), row};
            }
            order = sorted_places(keyed, std::less<long long>(), sort_direction_);
        }
    } else {
        // The texts are compared where they are stored: names in the catalogue's names, rates
        // in its values, the L2TP column as one of the two texts of the listing.
        std::vector<std::pair<StoredText, std::uint32_t>> keyed(n);
        for (std::uint32_t row = 0; row < n; ++row) {
            const LineNode& node = nodes_[order_[row]];
            const ps* r = own(node);
            StoredText key;
            if (sort_column_ == 0) {
                // The name is a view, either of own_ or of the catalogue key, so no text is copied
                // for the sort.
                key = StoredText(name(node));
            } else if (r != nullptr) {
                key = StoredText(text_view(sort_column_ == 2 ? r->onlinerate : r->l2tpstatus));
            } else if (sort_column_ == 2) {
                // The online rate is compared as the view into the catalogue value that field 1
                // yields.
                key = fields(node)[1];
            } else {
                // The key views l2tp_yes_ or l2tp_no_, which stay unchanged while the sort runs.
                key = StoredText(text_view(supports_l2tp(fields(node)[2]) ? l2tp_yes_ : l2tp_no_));
            }
            keyed[row] = {key, row};
        }
        order = sorted_places(
            keyed, [](const StoredText& a, const StoredText& b) { return a.compare(b) < 0; },
            sort_direction_);
    }
    // The rows take their new nodes, in place: `order` becomes the new order_.
    for (std::uint32_t row = 0; row < n; ++row) {
        // order[row] holds the old row that moves to `row`, and order_ turns it into a slot: with
        // order [2,0,1] and order_ [5,3,4], new row 0 gets slot 4, and position_ records row 0 for
        // that slot.
        const std::uint32_t node = order_[order[row]];
        order[row] = node;
        position_[node] = row;
    }
    order_ = std::move(order);
    changed();
}

text LineTree::cell_text(const LineNode& node, int column) const {
    switch (column) {
        case 0:
            return text(name(node));
        case 1:
            return delay(node);
        case 2:
            return onlinerate(node);
        default:
            // The default branch covers column 3 and any other column number.
            return l2tpstatus(node);
    }
}

CellStyle LineTree::cell_style(const LineNode& node) const {
    CellStyle style;
    // Focus styling comes first; a delay fill below then replaces the fill but leaves the focus
    // font and bold.
    if (node.id == focused_) {
        style.fill = kFocusFill;
        style.font = kFocusFont;
        style.bold = true;
    }
    // An unmeasured row keeps the default fill or the focus fill.
    if (node.delay_word == kNotMeasuredWord) {
        return style;
    }
    const long long d =
        node.delay_word == 0 ? node.delay_ms : words_[node.delay_word - 1].paint_value;
    // The bands are 0–200, 201–250, 251–300 and above 300, so 230 ms gets kDelayFill250, and a
    // negative value gets no delay fill.
    if (d >= 0 && d <= 200) {
        style.fill = kDelayFill200;
    } else if (d >= 201 && d <= 250) {
        style.fill = kDelayFill250;
    } else if (d >= 251 && d <= 300) {
        style.fill = kDelayFill300;
    } else if (d > 300) {
        style.fill = kDelayFillSlow;
    }
    return style;
}

}  // namespace qor
