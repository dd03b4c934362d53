/*
 * Builds the registration window: AccountFormLayout lays out seven label and edit rows and a
 * closing note on the binder, then sync_window draws the window from the model.
 */
#include "gui/form2_view.h"

#include "gui/account_form_layout.h"
#include "gui/app_icon.h"

namespace qor::qt {

Form2View::Form2View(TForm2& model) : WindowView(model), window_(model) {
    setObjectName("Form2");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    TForm2& m = window_;
    AccountFormLayout layout(*this, binder_);
    layout.row(m.sLabel1, m.UserID);
    layout.row(m.sLabel2, m.Upassword);
    layout.row(m.sLabel3, m.Upassword2);
    layout.row(m.sLabel5, m.User_Mobile);
    layout.row(m.sLabel6, m.Email_Address);
    layout.row(m.sLabel8, m.User_QQ);
    layout.row(m.sLabel7, m.User_Address);
    // The note takes a label alone, with no edit beside it.
    layout.note(m.sLabel9);
    layout.finish(m);
    sync_window();
}

}  // namespace qor::qt
