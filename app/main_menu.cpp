/*
 * Binds the account, web-page and about entries of the main menu and the tray menu to on_click
 * lambdas that capture the Application by reference. The window's menu items must not outlive app.
 */
#include "app/main_menu.h"

#include "app/about_box.h"
#include "app/application.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/frmmain.h"
#include "app/web_pages.h"
#include "wire/deployment.h"

namespace qor {

void attach_main_menu(Application& app, Tfrmmain& w) {
    w.N11.on_click = [&app] { open_register_window(app); };
    w.N3.on_click = [&app] { open_top_up_window(app); };
    w.N4.on_click = [&app] { open_password_window(app); };
    // The deployment is read at the click, so the entries open what it says then.
    const auto page = [&app](text Deployment::*address) {
        // address points to a Deployment member, so this one helper serves all five page entries;
        // the member is read only when the entry is clicked.
        return [&app, address] { open_web_page(app.messenger, app.platform.deployment.*address); };
    };
    w.N10.on_click = page(&Deployment::page_self_service);
    w.V1.on_click = page(&Deployment::page_tutorial);
    w.A1.on_click = page(&Deployment::page_questions);
    w.N12.on_click = page(&Deployment::page_notice);
    w.N13.on_click = page(&Deployment::page_news);
    w.N1.on_click = [&app] { show_about_box(app); };
    w.N8.on_click = [&app] { show_about_box(app); };
}

}  // namespace qor
