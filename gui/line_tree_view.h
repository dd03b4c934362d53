#pragma once
// The line tree `vt1` of the main window: draws the core's tree and hands clicks, double clicks,
// header clicks and the pop-up menu request to the window's handlers.

#include <QTreeView>
#include <functional>

#include "app/frmmain.h"
#include "gui/line_tree_model.h"

class QMenu;

namespace qor::qt {

class LineTreeView : public QTreeView {
    Q_OBJECT
public:
    LineTreeView(Tfrmmain& window, QMenu* popup_menu, QWidget* parent = nullptr);

    // The tree changed: rows, order, focus, colours, captions.
    void redraw();

protected:
    // Arrow keys move the line box along with the focus; Enter and Space act as a click.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focus_row(int row);
    // The user chose `row` (click, keys, right click): the tree's focus and the line box follow.
    void choose_row(int row);

    Tfrmmain& window_;
    LineTreeModel model_;
    QMenu* popup_menu_;
    line_node_id shown_focus_ = 0;
    // Set while the view puts its current row on the model's focus itself.
    bool following_model_ = false;
};

}  // namespace qor::qt
