#pragma once
// The update notice: a red line of text above "download now" and "later".

#include "app/form6.h"
#include "gui/window_view.h"

namespace qor::qt {

class Form6View : public WindowView {
    Q_OBJECT
public:
    explicit Form6View(TForm6& model);

protected:
    void close_requested() override;

private:
    TForm6& window_;
};

}  // namespace qor::qt
