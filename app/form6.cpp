/*
 * Shows the update notice modally. show_modal runs FormShow first so the captions follow the
 * session language. Download opens the release address, records "2" in session.update_choice and
 * closes with Ok. The other button closes with Cancel and records nothing.
 */
#include "app/form6.h"

#include "app/application.h"
#include "app/web_pages.h"
#include "platform/toolkit.h"

namespace qor {

TForm6::TForm6(Application& application) : app(application) {
    set_caption(u"软件更新");
    sLabel1.set_font_colour(0xFF0000);
    sButton1.on_click = [this] { sButton1Click(); };
    sButton2.on_click = [this] { sButton2Click(); };
}

void TForm6::FormShow() {
    namespace t = form6_texts;
    set_caption(app.pick(t::kCaption));
    sLabel1.set_caption(app.pick(t::sLabel1));
    sButton1.set_caption(app.pick(t::sButton1));
    sButton2.set_caption(app.pick(t::sButton2));
}

void TForm6::show_modal() {
    FormShow();
    app.platform.toolkit.show_modal(*this);
}

void TForm6::sButton1Click() {
    open_web_page(app.messenger, app.session.download_url);
    // The session keeps this choice after the window is gone; Cancel leaves it untouched.
    app.session.update_choice = text(u"2");
    set_modal_result(ModalResult::Ok);
    set_visible(false);
}

void TForm6::sButton2Click() {
    set_modal_result(ModalResult::Cancel);
    set_visible(false);
}

}  // namespace qor
