#pragma once
// The registration window: a new account with its password and at least one way to reach the
// user. Fixed size, on top, centred.

#include "app/account_window.h"

namespace qor {

class TForm2 : public AccountWindow {
public:
    explicit TForm2(Application& app);

    Label sLabel1{"sLabel1"};
    Label sLabel2{"sLabel2"};
    Label sLabel3{"sLabel3"};
    Label sLabel5{"sLabel5"};
    Label sLabel6{"sLabel6"};
    Label sLabel8{"sLabel8"};
    Label sLabel7{"sLabel7"};
    Label sLabel9{"sLabel9"};
    Edit UserID{"UserID"};
    Edit Upassword{"Upassword"};
    Edit Upassword2{"Upassword2"};
    Edit User_Mobile{"User_Mobile"};
    Edit Email_Address{"Email_Address"};
    Edit User_QQ{"User_QQ"};
    Edit User_Address{"User_Address"};
    // The full-name box lies outside the window's visible area: never reachable, always empty.
    Edit User_True{"User_True"};

    void FormShow() override;
    void sButton1Click() override;

private:
    bool checks_pass();
};

// The registration window from the login window and the account menu: fresh, modal, gone after.
void open_register_window(Application& app);

}  // namespace qor
