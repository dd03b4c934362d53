#include "catalogue/line_tree.h"

#include <algorithm>

namespace qor {

namespace {
constexpr long long kNotMeasured = 37000000;

int three_way(bool first_greater, SortDirection direction) {
    // Equal keys count as "not greater", so they never compare as equal on the sort column.
    if (direction == SortDirection::Ascending) {
        return first_greater ? 1 : -1;
    }
    return first_greater ? -1 : 1;
}
}  // namespace

long long delay_sort_key(const text& delay) {
    return to_int_or(delay, kNotMeasured);
}

LineTree::LineTree(std::string name)
    : Control(std::move(name)),
      columns{{{u"线路名称", 150}, {u"延时(ms)", 80}, {u"在线率", 70}, {u"L2TP", 55}}} {}

void LineTree::set_column_caption(std::size_t column, text caption) {
    if (column < columns.size() && columns[column].caption != caption) {
        columns[column].caption = std::move(caption);
        changed();
    }
}

void LineTree::clear() {
    nodes_.clear();
    focused_ = 0;
    in_sort_order_ = false;
    changed();
}

LineNode& LineTree::add(ps record) {
    nodes_.push_back(std::make_unique<LineNode>(LineNode{next_id_++, std::move(record)}));
    in_sort_order_ = false;
    changed();
    return *nodes_.back();
}

LineNode* LineTree::find(line_node_id id) const {
    if (id == 0) {
        return nullptr;
    }
    for (const auto& n : nodes_) {
        if (n->id == id) {
            return n.get();
        }
    }
    return nullptr;
}

LineNode* LineTree::next(line_node_id id) const {
    for (std::size_t i = 0; i + 1 < nodes_.size(); ++i) {
        if (nodes_[i]->id == id) {
            return nodes_[i + 1].get();
        }
    }
    return nullptr;
}

void LineTree::set_focused(line_node_id id) {
    if (id != 0 && find(id) == nullptr) {
        id = 0;
    }
    assign(focused_, id);
}

void LineTree::set_sort(int column, SortDirection direction) {
    sort_column_ = column;
    sort_direction_ = direction;
}

void LineTree::header_click(int column) {
    sort_column_ = column;
    sort_direction_ = sort_direction_ == SortDirection::Ascending ? SortDirection::Descending
                                                                  : SortDirection::Ascending;
    sort();
}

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
            greater = delay_sort_key(first.delay) > delay_sort_key(second.delay);
            break;
        case 2:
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

void LineTree::sort() {
    in_sort_order_ = sort_column_ >= 0 && sort_column_ <= 3;
    if (!in_sort_order_ || nodes_.size() < 2) {
        changed();
        return;
    }
    // Delays are read as numbers once per sort, not once per comparison.
    std::vector<long long> delays;
    if (sort_column_ == 1) {
        delays.reserve(nodes_.size());
        for (const auto& n : nodes_) {
            delays.push_back(delay_sort_key(n->data.delay));
        }
    }
    const auto first_greater = [&](std::size_t a, std::size_t b) {
        if (sort_column_ == 1) {
            return delays[a] > delays[b];
        }
        return cell_text(nodes_[a]->data, sort_column_) > cell_text(nodes_[b]->data, sort_column_);
    };
    // A merge that takes the left node whenever the comparison is not positive. The comparison
    // never answers "equal", which would make a library sort misbehave; a merge stays sound with
    // it and orders ties exactly as the header's rule does.
    std::vector<std::size_t> order(nodes_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::vector<std::size_t> buffer(order.size());
    auto merge_sort = [&](auto& self, std::size_t lo, std::size_t hi) -> void {
        if (hi - lo < 2) {
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        self(self, lo, mid);
        self(self, mid, hi);
        std::size_t i = lo;
        std::size_t j = mid;
        std::size_t k = lo;
        while (i < mid && j < hi) {
            if (three_way(first_greater(order[i], order[j]), sort_direction_) <= 0) {
                buffer[k++] = order[i++];
            } else {
                buffer[k++] = order[j++];
            }
        }
        while (i < mid) {
            buffer[k++] = order[i++];
        }
        while (j < hi) {
            buffer[k++] = order[j++];
        }
        std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(lo),
                  buffer.begin() + static_cast<std::ptrdiff_t>(hi),
                  order.begin() + static_cast<std::ptrdiff_t>(lo));
    };
    merge_sort(merge_sort, 0, order.size());
    std::vector<std::unique_ptr<LineNode>> sorted;
    sorted.reserve(nodes_.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(nodes_[i]));
    }
    nodes_ = std::move(sorted);
    changed();
}

const text& LineTree::cell_text(const ps& record, int column) {
    switch (column) {
        case 0:
            return record.name;
        case 1:
            return record.delay;
        case 2:
            return record.onlinerate;
        default:
            return record.l2tpstatus;
    }
}

CellStyle LineTree::cell_style(const LineNode& node) const {
    CellStyle style;
    if (node.id == focused_) {
        style.fill = kFocusFill;
        style.font = kFocusFont;
        style.bold = true;
    }
    if (node.data.delay == u"NA") {
        return style;
    }
    const long long d = to_int_or(node.data.delay, 0);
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
