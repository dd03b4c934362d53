/*
 * Builds the password window: AccountFormLayout lays out four label and edit rows, the account and
 * three passwords, and binds them to the model. The window is then drawn from the model's state.
 */
#include "gui/form4_view.h"

#include "gui/account_form_layout.h"
#include "gui/app_icon.h"

namespace qor::qt {

Form4View::Form4View(TForm4& model) : WindowView(model), window_(model) {
    setObjectName("Form4");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    TForm4& m = window_;
    AccountFormLayout layout(*this, binder_);
    layout.row(m.sLabel1, m.UserID);
    layout.row(m.sLabel2, m.Upassword);
    layout.row(m.sLabel3, m.Upassword1);
    layout.row(m.sLabel4, m.Upassword2);
    layout.finish(m);
    sync_window();
}

}  // namespace qor::qt
