#pragma once
// The account windows share one layout: a column of captions, a column of edit boxes beside
// them, and the submit and cancel buttons below.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/account_window.h"
#include "gui/bindings.h"
#include "gui/place_widget.h"
#include "gui/window_view.h"

namespace qor::qt {

class AccountFormLayout {
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kClientWidth = 330;

    AccountFormLayout(WindowView& view, ControlBinder& binder) : view_(view), binder_(binder) {}

    // One row: the caption and its edit box; the focus of the model follows the box.
    QLineEdit* row(Label& caption, Edit& box) {
        binder_.bind(caption, place<QLabel>(&view_, caption.name().c_str(), 16, y_, 120, 22));
        auto* edit = place<QLineEdit>(&view_, box.name().c_str(), 140, y_, 170, 22);
        binder_.bind(box, edit);
        view_.map_focus(box, edit);
        y_ += kRowHeight;
        return edit;
    }
    // A line of its own across the window (a note).
    QLabel* note(Label& label) {
        auto* widget = place<QLabel>(&view_, label.name().c_str(), 16, y_, kClientWidth - 32, 22);
        widget->setWordWrap(true);
        binder_.bind(label, widget);
        y_ += kRowHeight;
        return widget;
    }
    // The buttons, then the window's fixed size.
    void finish(AccountWindow& window) {
        y_ += 8;
        auto* submit = place<QPushButton>(&view_, "sButton1", 60, y_, 90, 30);
        submit->setDefault(true);
        binder_.bind(window.sButton1, submit);
        binder_.bind(window.sButton2, place<QPushButton>(&view_, "sButton2", 180, y_, 90, 30));
        view_.set_fixed_client_size(kClientWidth, y_ + 44);
    }
    int y() const { return y_; }

private:
    WindowView& view_;
    ControlBinder& binder_;
    int y_ = 16;
};

}  // namespace qor::qt
