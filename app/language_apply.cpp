/*
 * Re-captions the login window and the main window in the language chosen in the login window's
 * list. apply_language turns the list index into a language code, stores it in the session and
 * sets the application title. The two caption helpers then set each control from its TextPair
 * through app.pick. The code is stored before either helper runs, so all captions follow the new
 * choice together.
 */
#include "app/language_apply.h"

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmlogin_texts.h"
#include "app/frmmain.h"
#include "app/frmmain_texts.h"

namespace qor {

namespace {

void caption_login(Tfrmlogin& w, const Application& app) {
    namespace t = frmlogin_texts;
    w.sLabel1.set_caption(app.pick(t::sLabel1));
    w.sLabel2.set_caption(app.pick(t::sLabel2));
    w.sLabel3.set_caption(app.pick(t::sLabel3));
    w.chkpass.set_caption(app.pick(t::chkpass));
    w.sButton1.set_caption(app.pick(t::sButton1));
    w.sButton2.set_caption(app.pick(t::sButton2));
    w.sButton3.set_caption(app.pick(t::sButton3));
    w.sButton4.set_caption(app.pick(t::sButton4));
    w.btn_login.set_caption(app.pick(t::btn_login));
    w.btn_exit.set_caption(app.pick(t::btn_exit));
    // In Traditional Chinese the status line carries the product title, not the welcome text.
    w.Label3.set_caption(app.session.lang_code == kLangTraditional ? app.pick(kProductTitle)
                                                                   : app.pick(t::Label3));
    w.sGroupBox1.set_caption(app.pick(t::sGroupBox1));
    w.set_caption(app.pick(kProductTitle));
}

void caption_main(Tfrmmain& w, const Application& app) {
    namespace t = frmmain_texts;
    // The main window's title uses the same product title as the login window's.
    w.set_caption(app.pick(kProductTitle));
    w.sLabel2.set_caption(app.pick(t::sLabel2));
    w.sLabel3.set_caption(app.pick(t::sLabel3));
    w.sLabel4.set_caption(app.pick(t::sLabel4));
    w.sLabel5.set_caption(app.pick(t::sLabel5));
    w.routetype.set_text(app.pick(t::routetype));
    w.sCheckBox1.set_caption(app.pick(t::sCheckBox1));
    w.btn_speed.set_caption(app.pick(t::btn_speed));
    w.cesu.set_caption(app.pick(t::cesu));
    w.statuslabel.set_caption(app.pick(t::statuslabel));
    w.protocollabel.set_caption(app.pick(t::protocollabel));
    for (std::size_t c = 0; c < 4; ++c) {
        w.vt1.set_column_caption(c, app.pick(t::vt1_columns[c]));
    }
    // Pairs each menu item with its text so that one loop captions all of them. N10, L2TPQ1,
    // onechangeline, N5 and N6 are not in this table and keep the caption they have.
    const std::pair<MenuItem*, TextPair> menus[] = {
        {&w.N2, t::N2},   {&w.N11, t::N11}, {&w.N3, t::N3},   {&w.N4, t::N4},   {&w.H1, t::H1},
        {&w.V1, t::V1},   {&w.A1, t::A1},   {&w.N12, t::N12}, {&w.N13, t::N13}, {&w.N1, t::N1},
        {&w.O1, t::O1},   {&w.N14, t::N14}, {&w.N15, t::N15}, {&w.N16, t::N16}, {&w.N17, t::N17},
        {&w.N18, t::N18}, {&w.N19, t::N19}, {&w.N9, t::N9},   {&w.N7, t::N7},   {&w.N8, t::N8}};
    for (const auto& [item, pair] : menus) {
        item->set_caption(app.pick(pair));
    }
    w.btn_conn.set_caption(app.pick(t::btn_conn));
    w.btn_disconn.set_caption(app.pick(t::btn_disconn));
    w.linenamesearch.set_caption(app.pick(t::linenamesearch));
}

}  // namespace

void apply_language(Tfrmlogin& login, Tfrmmain& frmmain) {
    Application& app = login.app;
    const int index = login.lang.item_index();
    // When no entry is selected, item_index is below zero, and the language and every caption stay
    // as they were.
    if (index < 0) {
        return;
    }
    // Index 1 gives English and index 2 Traditional Chinese. Index 0, or any index above 2 such as
    // 3, gives the code 1.
    app.session.lang_code = index == 1 ? kLangEnglish : index == 2 ? kLangTraditional : 1;
    app.title = app.pick(kProductTitle);
    caption_login(login, app);
    caption_main(frmmain, app);
}

}  // namespace qor
