#pragma once
// The top-up window: account, password, card number and card password.

#include "app/form3.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form3View : public WindowView {
    Q_OBJECT
public:
    explicit Form3View(TForm3& model);

private:
    TForm3& window_;
};

}  // namespace qor::qt
