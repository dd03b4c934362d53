/*
 * Keeps a top-level widget in step with its window model. The constructor points the model's
 * on_changed at sync_window and the destructor clears it. Each sync copies the caption, shows the
 * widget when the model turns visible, moves focus to the widget mapped for the focused control,
 * and hides the widget and emits finished once it has been shown and the model hides or sets a
 * modal result. A title-bar close only asks the model through close_requested.
 */
#include "gui/window_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace qor::qt {

WindowView::WindowView(WindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    model_.on_changed = [this] { sync_window(); };
    setWindowTitle(QString::fromStdU16String(model_.caption()));
}

WindowView::~WindowView() {
    // The lambda set in the constructor captures this, so it is cleared before the widget goes; a
    // model that outlives the view then calls nothing.
    model_.on_changed = nullptr;
}

void WindowView::map_focus(const Control& control, QWidget* widget) {
    focus_map_.emplace_back(&control, widget);
}

void WindowView::set_fixed_client_size(int width, int height) {
    setFixedSize(width, height);
    if (auto* screen = QGuiApplication::primaryScreen()) {
        const auto area = screen->availableGeometry();
        move(area.center() - QPoint(width / 2, height / 2));
    }
}

void WindowView::begin_busy(const QString& line) {
    // Nested calls only count. The first begin sets the cursor and line, and only the matching
    // last end undoes them: begin, begin, end leaves depth 1 and the busy cursor on.
    if (busy_depth_++ > 0) {
        return;
    }
    setCursor(Qt::BusyCursor);
    if (status_label_ && !line.isEmpty()) {
        text_before_busy_ = status_label_->text();
        busy_line_ = line;
        status_label_->setText(line);
    }
}

void WindowView::end_busy() {
    // An end with no begin, at depth zero, does nothing.
    if (busy_depth_ == 0 || --busy_depth_ > 0) {
        return;
    }
    unsetCursor();
    // The saved text comes back only while the label still shows the busy line, so a text the
    // model set meanwhile stays.
    if (status_label_ && !busy_line_.isEmpty() && status_label_->text() == busy_line_) {
        status_label_->setText(text_before_busy_);
    }
    busy_line_.clear();
}

void WindowView::sync_window() {
    setWindowTitle(QString::fromStdU16String(model_.caption()));
    if (model_.visible() && !isVisible()) {
        shown_once_ = true;
        show();
    }
    for (const auto& [control, widget] : focus_map_) {
        if (control == model_.focused() && widget && isVisible()) {
            widget->setFocus(Qt::OtherFocusReason);
        }
    }
    // shown_once_ keeps a window that was never shown from emitting finished on an early sync.
    if (shown_once_ && (!model_.visible() || model_.modal_result() != ModalResult::None)) {
        hide();
        emit finished();
    }
}

void WindowView::close_requested() {
    model_.set_modal_result(ModalResult::Cancel);
}

void WindowView::closeEvent(QCloseEvent* event) {
    // The model decides; the window goes away only through the model's state.
    event->ignore();
    close_requested();
    // When close_requested sets no result, as an override may, the window simply stays open.
    if (model_.modal_result() != ModalResult::None) {
        sync_window();
    }
}

}  // namespace qor::qt
