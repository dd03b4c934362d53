/*
 * Builds the main window: a menu bar above a fixed-size client area holding two page views, the
 * line-selection group, connect and disconnect buttons, a status panel and the line tree.
 * build_menus must run first, because the layout takes mm1_ and the tree view takes linemenu_. The
 * constructor hands the window and its tray menu to the toolkit, and the destructor sets both back
 * to null before the view goes.
 */
#include "gui/frmmain_view.h"
#include "gui/place_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/app_icon.h"
#include "gui/line_tree_view.h"
#include "gui/qt_toolkit.h"

namespace qor::qt {

FrmmainView::FrmmainView(Tfrmmain& model, QtToolkit& toolkit, PageLoader* pages,
                         const QString& notice)
    : WindowView(model), window_(model), toolkit_(toolkit) {
    setObjectName("frmmain");
    setWindowIcon(app_icon());
    // Single fixed border with the system menu and the minimise button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    build_menus();
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setFixedSize(kClientWidth, kClientHeight);
    // A zero-margin vertical layout puts the menu bar above the fixed client, so widget positions
    // count from the client's corner, not the window's.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mm1_);
    layout->addWidget(client);

    auto* web1 = place<QTextBrowser>(client, "web1", 3, 2, 790, 75);
    web1->setFrameShape(QFrame::NoFrame);
    web1->setFocusPolicy(Qt::NoFocus);
    web1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    binder_.bind(window_.web1, web1, pages);

    build_line_selection(client);
    build_right_side(client, pages);

    vt1_ = new LineTreeView(window_, linemenu_, client);
    vt1_->setGeometry(6, 212, 380, 286);
    // Coalesced, so a burst of line-list changes repaints the tree once.
    binder_.watch_coalesced(window_.vt1, vt1_, [this] {
        vt1_->setVisible(window_.vt1.visible());
        vt1_->redraw();
    });

    // The notice label exists only when a text is given. It sits in the strip from y 498, where
    // the tree (212 + 286) ends.
    if (!notice.isEmpty()) {
        auto* label = place<QLabel>(client, "notice", 8, 498, 380, 15);
        label->setText(notice);
        // In the desktop's text colour, readable under light and dark themes alike.
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
    }

    // The client height grows by the menu bar's height, which is known only once its menus exist.
    const int menu_height = mm1_->sizeHint().height();
    set_fixed_client_size(kClientWidth, kClientHeight + menu_height);
    toolkit_.set_main_window(this);
    toolkit_.set_tray_menu(taskmenu1_);
    sync_window();
}

FrmmainView::~FrmmainView() {
    toolkit_.set_tray_menu(nullptr);
    toolkit_.set_main_window(nullptr);
}

void FrmmainView::build_line_selection(QWidget* client) {
    auto* group = place<QGroupBox>(client, "GroupBox2", 4, 80, 384, 128);
    // Watched by hand: the group box follows the model's visibility, enabled state and caption.
    binder_.watch(window_.GroupBox2, [this, group] {
        group->setVisible(window_.GroupBox2.visible());
        group->setEnabled(window_.GroupBox2.enabled());
        group->setTitle(to_qstring(window_.GroupBox2.caption()));
    });

    binder_.bind(window_.sLabel2, place<QLabel>(group, "sLabel2", 10, 18, 48, 22));
    auto* area = place<QComboBox>(group, "AreaTxt2", 60, 18, 150, 22);
    binder_.bind(window_.AreaTxt2, area);
    // The routing mode sits beside the area: the protocol row has no room left.
    binder_.bind(window_.sLabel5, place<QLabel>(group, "sLabel5", 216, 18, 40, 22));
    binder_.bind(window_.routetype, place<QComboBox>(group, "routetype", 256, 18, 118, 22));
    binder_.bind(window_.sLabel3, place<QLabel>(group, "sLabel3", 10, 44, 48, 22));
    auto* line = place<QComboBox>(group, "IPAddrTxt", 60, 44, 314, 22);
    // Shows up to 20 lines before the popup scrolls.
    line->setMaxVisibleItems(20);
    binder_.bind(window_.IPAddrTxt, line);
    binder_.bind(window_.sLabel4, place<QLabel>(group, "sLabel4", 10, 70, 62, 22));
    binder_.bind(window_.rb_pptp, place<QRadioButton>(group, "rb_pptp", 74, 70, 64, 22));
    binder_.bind(window_.rb_lp2p, place<QRadioButton>(group, "rb_lp2p", 140, 70, 64, 22));
    binder_.bind(window_.sCheckBox1, place<QCheckBox>(group, "sCheckBox1", 206, 70, 168, 22));

    binder_.bind(window_.btn_speed, place<QPushButton>(group, "btn_speed", 10, 97, 80, 24));
    binder_.bind(window_.cesu, place<QPushButton>(group, "cesu", 94, 97, 80, 24));
    auto* search = place<QLineEdit>(group, "linenametxt", 184, 98, 130, 22);
    binder_.bind(window_.linenametxt, search);
    // Enter in the search box is passed to the model as its key press.
    connect(search, &QLineEdit::returnPressed, this,
            [this] { window_.linenametxtKeyPress(u'\r'); });
    binder_.bind(window_.linenamesearch,
                 place<QPushButton>(group, "linenamesearch", 318, 97, 56, 24));
    map_focus(window_.linenametxt, search);
}

void FrmmainView::build_right_side(QWidget* client, PageLoader* pages) {
    auto* web2 = place<QTextBrowser>(client, "web2", 393, 80, 400, 316);
    binder_.bind(window_.web2, web2, pages);

    binder_.bind(window_.btn_conn, place<QPushButton>(client, "btn_conn", 470, 400, 110, 30));
    binder_.bind(window_.btn_disconn, place<QPushButton>(client, "btn_disconn", 606, 400, 110, 30));

    auto* panel = place<QFrame>(client, "Panel1", 393, 434, 400, 76);
    panel->setFrameShape(QFrame::StyledPanel);
    // The cast picks the plain-widget overload, so the panel follows only visibility, enabled
    // state and hint.
    binder_.bind(static_cast<Control&>(window_.Panel1), panel);
    // The status line has the panel's whole width and two lines, so an error keeps the hint
    // that says what to do; the short lines share the rows below it.
    auto* status = place<QLabel>(panel, "statuslabel", 6, 1, 388, 36);
    // Plain text, so status messages are never read as markup.
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    binder_.bind(window_.statuslabel, status);
    set_status_label(status);
    struct Slot {
        Label& label;
        const char* name;
        int x, y, w;
    };
    // Five short labels in two 18-pixel rows at y 38 and 57, each with its own x and width inside
    // the 400-pixel panel.
    const Slot panel_labels[] = {
        {window_.protocollabel, "protocollabel", 6, 38, 112},
        {window_.linelabel, "linelabel", 120, 38, 130},
        {window_.localiplabel, "localiplabel", 252, 38, 142},
        {window_.userlabel, "userlabel", 6, 57, 176},
        {window_.datalabel, "datalabel", 184, 57, 210},
    };
    for (const auto& slot : panel_labels) {
        auto* label = place<QLabel>(panel, slot.name, slot.x, slot.y, slot.w, 18);
        label->setTextFormat(Qt::PlainText);
        binder_.bind(slot.label, label);
    }
}

void FrmmainView::build_menus() {
    mm1_ = new QMenuBar(this);
    mm1_->setObjectName("mm1");
    // Makes a menu named after item, with one bound action per entry; item itself is not bound
    // here.
    auto submenu = [this](QWidget* parent, MenuItem& item, std::initializer_list<MenuItem*> items) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromStdString(item.name()));
        for (auto* entry : items) {
            auto* action = menu->addAction(QString());
            action->setObjectName(QString::fromStdString(entry->name()));
            binder_.bind(*entry, action);
        }
        return menu;
    };
    // Adds the submenu to the bar and binds item to its menu action, so the model drives the
    // top-level caption and visibility.
    auto top_level_menu = [&](MenuItem& item, std::initializer_list<MenuItem*> items) {
        auto* menu = submenu(mm1_, item, items);
        mm1_->addMenu(menu);
        menu->menuAction()->setObjectName(QString::fromStdString(item.name()));
        binder_.bind(item, menu->menuAction());
    };
    top_level_menu(window_.N2, {&window_.N11, &window_.N3, &window_.N4, &window_.N10});
    top_level_menu(window_.H1, {&window_.V1, &window_.A1, &window_.N12, &window_.N13, &window_.N1});
    top_level_menu(window_.O1, {&window_.N14, &window_.L2TPQ1});
    // These two entries are plain actions on the bar itself, with no menu under them.
    for (auto* entry : {&window_.N15, &window_.onechangeline}) {
        auto* action = mm1_->addAction(QString());
        action->setObjectName(QString::fromStdString(entry->name()));
        binder_.bind(*entry, action);
    }

    // N9 names the menu and is also its first entry; the object name is then replaced by
    // taskmenu1. The same holds for linemenu_ and N17.
    taskmenu1_ =
        submenu(this, window_.N9,
                {&window_.N9, &window_.N7, &window_.N5, &window_.N6, &window_.N16, &window_.N8});
    taskmenu1_->setObjectName("taskmenu1");
    linemenu_ = submenu(this, window_.N17, {&window_.N17, &window_.N18, &window_.N19});
    linemenu_->setObjectName("linemenu");
}

void FrmmainView::close_requested() {
    // The close request is left to the model's close.
    window_.close();
}

}  // namespace qor::qt
