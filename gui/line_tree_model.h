#pragma once
// The line tree as Qt's item views read it: one row per node, four columns, texts and colours
// exactly as the core's tree gives them.

#include <QAbstractTableModel>

#include "catalogue/line_tree.h"

namespace qor::qt {

class LineTreeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LineTreeModel(const LineTree& tree, QObject* parent = nullptr);

    // The tree changed (nodes, order, focus or records): everything is read again.
    void reload();
    // The node drawn in `row`; 0 outside the tree.
    line_node_id node_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const LineTree& tree_;
};

}  // namespace qor::qt
