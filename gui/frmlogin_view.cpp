/*
 * Builds the login window at fixed positions: a banner page, a group box with the credentials,
 * language, two check boxes and four account buttons, the login and exit buttons, and a wrapping
 * status line, all bound to the model. Enter in either edit, the Escape key, closing the window
 * and a double-click on the language box are routed to model handlers by hand.
 */
#include "gui/frmlogin_view.h"
#include "gui/place_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>

#include "gui/app_icon.h"

namespace qor::qt {

FrmloginView::FrmloginView(Tfrmlogin& model, PageLoader* pages)
    : WindowView(model), window_(model) {
    setObjectName("frmlogin");
    setWindowIcon(app_icon());
    // Single border, system menu only, always on top.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    // The banner spans the whole client width, takes no focus and shows no scroll bar.
    auto* wb1 = place<QTextBrowser>(this, "wb1", 0, 0, kClientWidth, 60);
    wb1->setFocusPolicy(Qt::NoFocus);
    wb1->setFrameShape(QFrame::NoFrame);
    wb1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    binder_.bind(window_.wb1, wb1, pages);

    auto* group = place<QGroupBox>(this, "sGroupBox1", 6, 62, 337, 150);
    // Watched by hand, so the group box follows only the model's visibility and caption; its
    // enabled state is left alone.
    binder_.watch(window_.sGroupBox1, [this, group] {
        group->setVisible(window_.sGroupBox1.visible());
        group->setTitle(to_qstring(window_.sGroupBox1.caption()));
    });
    binder_.bind(window_.sLabel1, place<QLabel>(group, "sLabel1", 10, 24, 66, 22));
    auto* user = place<QLineEdit>(group, "edt_user", 78, 24, 170, 22);
    binder_.bind(window_.edt_user, user);
    binder_.bind(window_.sLabel2, place<QLabel>(group, "sLabel2", 10, 52, 66, 22));
    auto* pass = place<QLineEdit>(group, "edt_pass", 78, 52, 170, 22);
    binder_.bind(window_.edt_pass, pass);
    binder_.bind(window_.sLabel3, place<QLabel>(group, "sLabel3", 10, 80, 66, 22));
    auto* lang = place<QComboBox>(group, "lang", 78, 80, 170, 22);
    binder_.bind(window_.lang, lang);
    binder_.bind(window_.chkpass, place<QCheckBox>(group, "chkpass", 78, 110, 90, 22));
    binder_.bind(window_.chkstatus, place<QCheckBox>(group, "chkstatus", 170, 110, 80, 22));

    binder_.bind(window_.sButton1, place<QPushButton>(group, "sButton1", 252, 20, 81, 26));
    binder_.bind(window_.sButton2, place<QPushButton>(group, "sButton2", 252, 50, 81, 26));
    binder_.bind(window_.sButton3, place<QPushButton>(group, "sButton3", 252, 80, 81, 26));
    binder_.bind(window_.sButton4, place<QPushButton>(group, "sButton4", 252, 110, 81, 26));

    auto* login = place<QPushButton>(this, "btn_login", 60, 222, 100, 30);
    // As the default button, login is pressed by Enter elsewhere in the window.
    login->setDefault(true);
    binder_.bind(window_.btn_login, login);
    binder_.bind(window_.btn_exit, place<QPushButton>(this, "btn_exit", 189, 222, 100, 30));

    auto* status = place<QLabel>(this, "Label3", 6, 260, 337, 36);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignCenter);
    binder_.bind(window_.Label3, status);

    // Enter in either edit box is the login's own key press; it must not also press the
    // default button.
    connect(user, &QLineEdit::returnPressed, this, [this] { window_.edt_userKeyPress(u'\r'); });
    connect(pass, &QLineEdit::returnPressed, this, [this] { window_.edt_passKeyPress(u'\r'); });
    // The cancel key presses btn_exit.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, [this] { window_.btn_exit.click(); });
    // Kept so that eventFilter can recognise the language box.
    lang_ = lang;
    lang->installEventFilter(this);

    map_focus(window_.edt_user, user);
    map_focus(window_.edt_pass, pass);
    set_fixed_client_size(kClientWidth, kClientHeight);
    sync_window();
}

void FrmloginView::close_requested() {
    // Closing the window runs the same handler as the exit button.
    window_.btn_exitClick();
}

bool FrmloginView::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed, so the combo box does not also act on it; every other event
    // goes to WindowView's filter.
    if (watched == lang_ && event->type() == QEvent::MouseButtonDblClick) {
        window_.langDblClick();
        return true;
    }
    return WindowView::eventFilter(watched, event);
}

}  // namespace qor::qt
