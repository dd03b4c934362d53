/*
 * Builds the speed test window at fixed pixel positions: a result list bound to ListBox1 and one
 * button bound to Button1. It then fixes the client size from the model's constants and draws the
 * window from the model.
 */
#include "gui/form1_view.h"

#include <QListWidget>
#include <QPushButton>

#include "gui/app_icon.h"

namespace qor::qt {

Form1View::Form1View(TForm1& model) : WindowView(model), window_(model) {
    setObjectName("Form1");
    setWindowIcon(app_icon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* list = new QListWidget(this);
    list->setObjectName("ListBox1");
    list->setGeometry(8, 8, 238, 150);
    // The result list never takes keyboard focus.
    list->setFocusPolicy(Qt::NoFocus);
    binder_.bind(window_.ListBox1, list);
    auto* retry = new QPushButton(this);
    retry->setObjectName("Button1");
    retry->setGeometry(77, 166, 100, 30);
    binder_.bind(window_.Button1, retry);

    set_fixed_client_size(TForm1::kClientWidth, TForm1::kClientHeight);
    sync_window();
}

void Form1View::close_requested() {
    window_.set_visible(false);
}

}  // namespace qor::qt
