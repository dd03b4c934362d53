#pragma once
// The top-up window: adds a prepaid card's time to an account. Fixed size, centred.

#include "app/account_window.h"

namespace qor {

class TForm3 : public AccountWindow {
public:
    explicit TForm3(Application& app);

    Label sLabel1{"sLabel1"};
    Label sLabel2{"sLabel2"};
    Label sLabel3{"sLabel3"};
    Label sLabel4{"sLabel4"};
    Edit UserID{"UserID"};
    Edit Upassword{"Upassword"};
    Edit mycardid{"mycardid"};
    Edit mycardpass{"mycardpass"};
    // "Buy online": hidden, never shown.
    Button sButton3{"sButton3"};

    void FormShow() override;
    void sButton1Click() override;

private:
    bool checks_pass();
};

// The top-up window from the login window and the account menu: fresh, modal, gone after.
void open_top_up_window(Application& app);

}  // namespace qor
