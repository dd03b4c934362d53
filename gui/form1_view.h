#pragma once
// The single speed test window: the result lines above "retry".

#include "app/form1.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form1View : public WindowView {
    Q_OBJECT
public:
    explicit Form1View(TForm1& model);

protected:
    // Not modal: closing only hides it until the next single test shows it again.
    void close_requested() override;

private:
    TForm1& window_;
};

}  // namespace qor::qt
