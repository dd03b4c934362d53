/*
 * Shows the core's LineTree to Qt as a flat table that is read live from the tree, with no copy of
 * its data. Row n is the tree's n-th node in its current order, and the columns are the tree's
 * column list. After the tree changes, reload resets the model so that every attached view asks
 * for all its cells again.
 */
#include "gui/line_tree_model.h"

#include <QBrush>
#include <QFont>
#include <QSize>

#include "gui/bindings.h"

namespace qor::qt {

LineTreeModel::LineTreeModel(const LineTree& tree, QObject* parent)
    : QAbstractTableModel(parent), tree_(tree) {}

void LineTreeModel::reload() {
    // An empty reset pair is enough because every value is read straight from tree_. It must be
    // called once the tree's size changes, or views keep row counts that no longer match the
    // nodes.
    beginResetModel();
    endResetModel();
}

line_node_id LineTreeModel::node_at(int row) const {
    if (row < 0 || row >= static_cast<int>(tree_.size())) {
        // 0 means "no node"; LineTreeView checks for it before it moves the focus.
        return 0;
    }
    return tree_.nodes()[static_cast<std::size_t>(row)].id;
}

int LineTreeModel::rowCount(const QModelIndex& parent) const {
    // Valid parents get no children, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(tree_.size());
}

int LineTreeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tree_.columns.size());
}

QVariant LineTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& node = tree_.nodes()[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return to_qstring(tree_.cell_text(node, index.column()));
        case Qt::BackgroundRole: {
            const auto style = tree_.cell_style(node);
            // The default colour returns an empty variant, so the view's palette colour applies.
            return style.fill == kDefaultColour ? QVariant() : QBrush(QColor::fromRgb(style.fill));
        }
        case Qt::ForegroundRole: {
            const auto style = tree_.cell_style(node);
            return style.font == kDefaultColour ? QVariant() : QBrush(QColor::fromRgb(style.font));
        }
        case Qt::FontRole: {
            if (!tree_.cell_style(node).bold) {
                return {};
            }
            QFont font;
            font.setBold(true);
            return font;
        }
        case Qt::SizeHintRole:
            // Every row is as high as the design's rows, whatever the language's font.
            return QSize(0, LineTree::kRowHeight);
        default:
            return {};
    }
}

QVariant LineTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display captions exist; the vertical header and the other roles get nothing.
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(tree_.columns.size()) || role != Qt::DisplayRole) {
        return {};
    }
    return to_qstring(tree_.columns[static_cast<std::size_t>(section)].caption);
}

}  // namespace qor::qt
