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

private:
    void focus_row(int row);

    Tfrmmain& window_;
    LineTreeModel model_;
    QMenu* popup_menu_;
    line_node_id shown_focus_ = 0;
};

}  // namespace qor::qt
