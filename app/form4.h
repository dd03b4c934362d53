#pragma once
// The password window: changes the account's password on the account server. Fixed size,
// centred. The running session and the remembered login keep the password they had.

#include "app/account_window.h"

namespace qor {

class TForm4 : public AccountWindow {
public:
    explicit TForm4(Application& app);

    Label sLabel1{"sLabel1"};
    Label sLabel2{"sLabel2"};
    Label sLabel3{"sLabel3"};
    Label sLabel4{"sLabel4"};
    Edit UserID{"UserID"};
    Edit Upassword{"Upassword"};    // old password
    Edit Upassword1{"Upassword1"};  // new password
    Edit Upassword2{"Upassword2"};  // confirmation

    void FormShow() override;
    void sButton1Click() override;

private:
    bool checks_pass();
};

// The password window from the account menu: fresh, modal, gone after.
void open_password_window(Application& app);

}  // namespace qor
