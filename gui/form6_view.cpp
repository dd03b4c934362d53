/*
 * Builds the update notice at fixed positions: a wrapping label over two buttons, each bound to
 * its model control, in a fixed 360 by 132 client area.
 */
#include "gui/form6_view.h"

#include <QLabel>
#include <QPushButton>

#include "gui/app_icon.h"

namespace qor::qt {

Form6View::Form6View(TForm6& model) : WindowView(model), window_(model) {
    setObjectName("Form6");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* text = new QLabel(this);
    text->setObjectName("sLabel1");
    text->setGeometry(16, 12, 328, 64);
    text->setWordWrap(true);
    binder_.bind(window_.sLabel1, text);
    auto* download = new QPushButton(this);
    download->setObjectName("sButton1");
    download->setGeometry(60, 88, 100, 30);
    binder_.bind(window_.sButton1, download);
    auto* later = new QPushButton(this);
    later->setObjectName("sButton2");
    later->setGeometry(200, 88, 100, 30);
    binder_.bind(window_.sButton2, later);

    // 132 leaves a 14-pixel margin under the buttons, which end at 88 + 30 = 118.
    set_fixed_client_size(360, 132);
    sync_window();
}

// Closing the window is handled as a press of the later button.
void Form6View::close_requested() {
    window_.sButton2Click();
}

}  // namespace qor::qt
