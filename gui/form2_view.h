#pragma once
// The registration window: user name, password twice, four ways to reach the user and the red
// note that one of them is needed. Stays on top.

#include "app/form2.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form2View : public WindowView {
    Q_OBJECT
public:
    explicit Form2View(TForm2& model);

private:
    TForm2& window_;
};

}  // namespace qor::qt
