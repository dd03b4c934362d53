#pragma once
// The line tree `vt1`: one node per listed line, each carrying its `ps` record, with the sort
// column and direction of the header, the focused node and what each cell shows. The view only
// paints what the model gives it.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/line_record.h"
#include "ui/controls.h"

namespace qor {

enum class SortDirection { Ascending, Descending };

struct TreeColumn {
    text caption;
    int width;
};

struct LineNode {
    line_node_id id;
    ps data;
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

    // Nodes in display order.
    const std::vector<std::unique_ptr<LineNode>>& nodes() const { return nodes_; }
    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    void clear();
    LineNode& add(ps record);

    LineNode* find(line_node_id id) const;
    LineNode* first() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
    // The node after `id` in display order; nullptr at the end or for an unknown id.
    LineNode* next(line_node_id id) const;

    LineNode* focused() const { return find(focused_); }
    void set_focused(line_node_id id);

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
    // The comparison of two nodes on `column`: +1 / -1 as the header asks, 0 off the sort column.
    int compare(const ps& first, const ps& second, int column) const;

    static const text& cell_text(const ps& record, int column);
    CellStyle cell_style(const LineNode& node) const;

    // Changes of nodes, focus or order (a view redraws); records changed in place (delays of a
    // speed test) call notify_records_changed().
    void notify_records_changed() { changed(); }

private:
    std::vector<std::unique_ptr<LineNode>> nodes_;
    line_node_id next_id_ = 1;
    line_node_id focused_ = 0;
    int sort_column_ = 1;
    SortDirection sort_direction_ = SortDirection::Ascending;
    bool in_sort_order_ = false;
};

// A delay text as the sort reads it: not a number counts as 37000000, after every measurement.
long long delay_sort_key(const text& delay);

}  // namespace qor
