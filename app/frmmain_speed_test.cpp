// The main window's speed test events: the batch test forwards to its subsystem; the single
// test runs here, with the window TForm1.

#include "app/application.h"
#include "app/form1.h"
#include "app/frmmain.h"
#include "catalogue/batch_speed_test.h"
#include "catalogue/line_catalogue.h"
#include "platform/toolkit.h"
#include "util/text.h"
#include "wire/deployment.h"

namespace qor {

void Tfrmmain::btn_speedClick() {
    subsystems.speed_test->btn_speedClick();
}

void Tfrmmain::Timer1Timer() {
    subsystems.speed_test->Timer1Timer();
}

void Tfrmmain::cesuClick() {
    TForm1& form = *subsystems.form1;
    const text line = IPAddrTxt.value();
    if (ascii_lower(line).find(ascii_lower(u"选择服务器")) != text::npos || trim(line).empty()) {
        set_focus(&IPAddrTxt);
        return;
    }
    // One series at a time: the line menu stays usable while cesu is disabled.
    if (form.testing) {
        return;
    }
    const auto& catalogue = app.session.line_catalogue;
    if (catalogue.stored_value(AreaTxt2.value(), line).empty()) {
        app.message(app.pick(form1_texts::kNoCatalogueValue));
    }
    const text target =
        line_server(catalogue, AreaTxt2.value(), line, app.platform.deployment.scramble);

    form.ListBox1.clear();
    auto& toolkit = app.platform.toolkit;
    toolkit.place_window(form, *this, 300, 20);
    form.FormShow();
    toolkit.show(form);

    cesu.set_enabled(false);
    form.testing = true;
    for (int i = 0; i < TForm1::kRequests; ++i) {
        if (!form.ping(to_utf8(target)) || app.exited()) {
            break;
        }
    }
    form.testing = false;
    cesu.set_enabled(true);
}

}  // namespace qor
