/*
 * Builds the top-up window: AccountFormLayout lays out four label and edit rows. A button goes at
 * the layout's current y and is bound only so that its visibility tracks the model. The layout is
 * then finished and the window drawn from the model.
 */
#include "gui/form3_view.h"

#include "gui/account_form_layout.h"
#include "gui/app_icon.h"

namespace qor::qt {

Form3View::Form3View(TForm3& model) : WindowView(model), window_(model) {
    setObjectName("Form3");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    TForm3& m = window_;
    AccountFormLayout layout(*this, binder_);
    layout.row(m.sLabel1, m.UserID);
    layout.row(m.sLabel2, m.Upassword);
    layout.row(m.sLabel3, m.mycardid);
    layout.row(m.sLabel4, m.mycardpass);
    // Bound so that it follows the model, which keeps it hidden.
    binder_.bind(m.sButton3, place<QPushButton>(this, "sButton3", 16, layout.y(), 120, 26));
    layout.finish(m);
    sync_window();
}

}  // namespace qor::qt
