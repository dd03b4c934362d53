#pragma once
// The preferences window: five group boxes (timed change, hotkey, redial, other, DNS) above OK
// and Cancel, placed where the model's show step put them.

#include "app/form7.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form7View : public WindowView {
    Q_OBJECT
public:
    explicit Form7View(TForm7& model);

private:
    TForm7& window_;
};

}  // namespace qor::qt
