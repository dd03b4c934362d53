#pragma once
// The views lay their widgets out at the fixed places and sizes of the window designs.

#include <QWidget>

namespace qor::qt {

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace qor::qt
