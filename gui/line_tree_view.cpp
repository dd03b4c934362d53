#include "gui/line_tree_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace qor::qt {

LineTreeView::LineTreeView(Tfrmmain& window, QMenu* popup_menu, QWidget* parent)
    : QTreeView(parent), window_(window), model_(window.vt1), popup_menu_(popup_menu) {
    setObjectName("vt1");
    setModel(&model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // The focused line is painted by the tree's own cell colours, not by a selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setFixedHeight(LineTree::kHeaderHeight);
    for (std::size_t i = 0; i < window.vt1.columns.size(); ++i) {
        setColumnWidth(static_cast<int>(i), window.vt1.columns[i].width);
    }

    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int column) { window_.vt1HeaderClick(column); });
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        focus_row(index.row());
        window_.vt1Click();
    });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        focus_row(index.row());
        window_.vt1DblClick();
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu acts on the line under the mouse, not on the one chosen before.
        if (const QModelIndex index = indexAt(at); index.isValid()) {
            choose_row(index.row());
        }
        if (popup_menu_) {
            popup_menu_->popup(viewport()->mapToGlobal(at));
        }
    });
}

void LineTreeView::focus_row(int row) {
    if (const auto id = model_.node_at(row)) {
        window_.vt1.set_focused(id);
    }
}

void LineTreeView::choose_row(int row) {
    const auto id = model_.node_at(row);
    if (id == 0) {
        return;
    }
    const auto* focused = window_.vt1.focused();
    if (focused != nullptr && focused->id == id) {
        return;
    }
    window_.vt1.set_focused(id);
    window_.vt1Click();
}

void LineTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (!following_model_ && current.isValid()) {
        choose_row(current.row());
    }
}

void LineTreeView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (const QModelIndex index = currentIndex(); index.isValid()) {
            focus_row(index.row());
            window_.vt1DblClick();
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void LineTreeView::redraw() {
    following_model_ = true;
    model_.reload();
    // Rows in the catalogue's order (a new area) show no sort arrow.
    header()->setSortIndicatorShown(window_.vt1.in_sort_order());
    header()->setSortIndicator(window_.vt1.sort_column(),
                               window_.vt1.sort_direction() == SortDirection::Ascending
                                   ? Qt::AscendingOrder
                                   : Qt::DescendingOrder);
    // Follow the focus when it moves, not on every redraw: a speed test must not scroll the list
    // away from where the user is reading.
    const auto* focused = window_.vt1.focused();
    const auto focused_id = focused ? focused->id : 0;
    if (focused != nullptr) {
        const QModelIndex index = model_.index(static_cast<int>(window_.vt1.row_of(focused_id)), 0);
        // The keys go on from the focused line.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (focused_id != shown_focus_) {
            scrollTo(index);
        }
    }
    shown_focus_ = focused_id;
    following_model_ = false;
}

}  // namespace qor::qt
