#pragma once
// The views lay their widgets out at the fixed places and sizes of the window designs.

#include <QWidget>

namespace qor::qt {

inline constexpr char kPlacedProperty[] = "qor_placed";

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    // Its size is the design's: a label that is too small for a text elides it (bindings).
    widget->setProperty(kPlacedProperty, true);
    return widget;
}

}  // namespace qor::qt
