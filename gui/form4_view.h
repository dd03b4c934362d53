#pragma once
// The password window: account, old password, new password twice.

#include "app/form4.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form4View : public WindowView {
    Q_OBJECT
public:
    explicit Form4View(TForm4& model);

private:
    TForm4& window_;
};

}  // namespace qor::qt
