#pragma once
// The line tree `vt1`: one node per listed line, with the sort column and direction of the
// header, the focused node and what each cell shows. The view only paints what the model gives it.
//
// An area can list a hundred thousand lines, so a node is a few numbers: which catalogue line it
// shows (its texts stay in the catalogue's store, which the tree holds alive), its delay and its
// failed pings. Cell texts are made when a cell is painted; a sort orders a compact array of keys.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "catalogue/line_record.h"
#include "ui/controls.h"
#include "wire/line_list.h"

namespace qor {

enum class SortDirection { Ascending, Descending };

struct TreeColumn {
    text caption;
    int width;
};

struct LineNode {
    line_node_id id;
    std::uint32_t line;  // the catalogue entry, or (kOwnRecord | index) for a record added whole
    std::uint16_t delay_word;  // 0: the delay is the number `delay_ms`; else a word of the tree
    std::int32_t delay_ms;
    std::int32_t losttimes;

    static constexpr std::uint32_t kOwnRecord = 0x80000000u;
};

// How one cell is painted: the fill (kDefaultColour: the tree's own), the font colour and weight,
// and the extra width painted on each side so that adjacent cells of a row join up.
struct CellStyle {
    Colour fill = kDefaultColour;
    Colour font = kDefaultColour;
    bool bold = false;
    int widen_px = 4;
};

inline constexpr Colour kFocusFill = 0x64C8FF;  // RGB(100,200,255)
inline constexpr Colour kFocusFont = 0x0000FF;  // blue
inline constexpr Colour kDelayFill200 = 0xAAFF9B;
inline constexpr Colour kDelayFill250 = 0xC8FF96;
inline constexpr Colour kDelayFill300 = 0xE1FF8C;
inline constexpr Colour kDelayFillSlow = 0xF0FF8C;

class LineTree : public Control {
public:
    explicit LineTree(std::string name);

    static constexpr int kRowHeight = 20;
    static constexpr int kHeaderHeight = 22;
    std::array<TreeColumn, 4> columns;
    void set_column_caption(std::size_t column, text caption);

    // Nodes in display order, read in place. A pointer or reference to a node lasts until the
    // next add or clear (a sort moves rows, not nodes); hold its id across those.
    class Rows {
    public:
        Rows(const std::vector<LineNode>& nodes, const std::vector<std::uint32_t>& order)
            : nodes_(&nodes), order_(&order) {}
        std::size_t size() const { return order_->size(); }
        bool empty() const { return order_->empty(); }
        const LineNode& operator[](std::size_t row) const { return (*nodes_)[(*order_)[row]]; }
        const LineNode& front() const { return (*this)[0]; }
        const LineNode& back() const { return (*this)[size() - 1]; }

        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = LineNode;
            using difference_type = std::ptrdiff_t;
            using pointer = const LineNode*;
            using reference = const LineNode&;
            const_iterator(const Rows* rows, std::size_t row) : rows_(rows), row_(row) {}
            const LineNode& operator*() const { return (*rows_)[row_]; }
            const LineNode* operator->() const { return &(*rows_)[row_]; }
            const_iterator& operator++() {
                ++row_;
                return *this;
            }
            bool operator==(const const_iterator& o) const { return row_ == o.row_; }
            bool operator!=(const const_iterator& o) const { return row_ != o.row_; }

        private:
            const Rows* rows_;
            std::size_t row_;
        };
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, size()}; }

    private:
        const std::vector<LineNode>* nodes_;
        const std::vector<std::uint32_t>* order_;
    };
    Rows nodes() const { return Rows(nodes_, order_); }
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    // The row in which node `id` is drawn; -1 for an unknown id.
    long row_of(line_node_id id) const;
    // Room for `count` nodes, so that a large listing holds no spare capacity.
    void reserve(std::size_t count);
    // Removes every node and lets go of the catalogue store they pointed into.
    void clear();
    // Adds a record given whole (tools and tests); the tree keeps a copy.
    const LineNode& add(ps record);
    // The L2TP texts of the lines listed next (the language at the moment of listing).
    void set_l2tp_texts(text yes, text no);
    // Adds line `i` of `lines` with delay "NA". Every catalogue line of the tree comes from one
    // store (a listing clears the tree first); the tree holds that store alive.
    const LineNode& add_line(const AreaLines& lines, std::size_t i);

    LineNode* find(line_node_id id);
    const LineNode* find(line_node_id id) const;
    LineNode* first() { return order_.empty() ? nullptr : &nodes_[order_.front()]; }
    const LineNode* first() const { return order_.empty() ? nullptr : &nodes_[order_.front()]; }
    // The node after `id` in display order; nullptr at the end or for an unknown id.
    LineNode* next(line_node_id id);

    LineNode* focused() { return find(focused_); }
    const LineNode* focused() const { return find(focused_); }
    void set_focused(line_node_id id);

    // What a node shows and holds.
    text_view name(const LineNode& node) const;
    text delay(const LineNode& node) const;
    void set_delay(LineNode& node, text_view delay);
    text onlinerate(const LineNode& node) const;
    text l2tpstatus(const LineNode& node) const;
    text marknum(const LineNode& node) const;
    text scrambled_server(const LineNode& node) const;
    // The whole record of a node, made now.
    ps record(const LineNode& node) const;

    int sort_column() const { return sort_column_; }
    SortDirection sort_direction() const { return sort_direction_; }
    void set_sort(int column, SortDirection direction);
    // Header click: that column becomes the sort column, the direction flips, the tree sorts.
    void header_click(int column);
    // Sorts by the current column and direction (also run by the speed test after new delays).
    void sort();
    // True when the rows stand in the order of the sort column, false from the first node added
    // after a clear until the next sort (the catalogue's own order).
    bool in_sort_order() const { return in_sort_order_; }
    // The comparison of two records on `column`: +1 / -1 as the header asks, 0 off the sort
    // column. sort() orders the nodes exactly as this comparison does.
    int compare(const ps& first, const ps& second, int column) const;

    text cell_text(const LineNode& node, int column) const;
    CellStyle cell_style(const LineNode& node) const;

    // Changes of nodes, focus or order (a view redraws); records changed in place (delays of a
    // speed test) call notify_records_changed().
    void notify_records_changed() { changed(); }

private:
    struct DelayWord {
        text word;
        long long sort_key;     // as the sort reads it
        long long paint_value;  // as the cell colour reads it
    };
    LineNode& push(std::uint32_t line);
    const ps* own(const LineNode& node) const;
    std::array<StoredText, 5> fields(const LineNode& node) const;
    long long delay_sort_key(const LineNode& node) const;

    // Nodes stay where they were added (id - first_id_), so a sort moves four-byte rows, not
    // nodes: order_ gives the node of each row, position_ the row of each node.
    std::vector<LineNode> nodes_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> position_;
    line_node_id first_id_ = 1;  // ids below it were cleared
    std::shared_ptr<const LineListStore> source_;
    std::vector<ps> own_;
    std::vector<DelayWord> words_;
    text l2tp_yes_;
    text l2tp_no_;
    line_node_id next_id_ = 1;
    line_node_id focused_ = 0;
    int sort_column_ = 1;
    SortDirection sort_direction_ = SortDirection::Ascending;
    bool in_sort_order_ = false;
};

// A delay text as the sort reads it: not a number counts as 37000000, after every measurement.
long long delay_sort_key(const text& delay);

}  // namespace qor
