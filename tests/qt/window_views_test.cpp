// Each window builds from its model, what the user does reaches the model's handlers, and what
// the model changes reaches the widgets.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "app/composition_root.h"
#include "app/form6.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "gui/form6_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

// Looks up a descendant of type W by object name; when none exists it records a non-fatal failure
// carrying the name and returns nullptr.
template <class W>
W* child(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Scans every descendant QAction and returns the first whose object name matches; with no match it
// records a failure and returns nullptr, which is why the loops below test the result before using
// it.
QAction* action(QWidget& parent, const char* name) {
    for (auto* a : parent.findChildren<QAction*>()) {
        if (a->objectName() == name) {
            return a;
        }
    }
    ADD_FAILURE() << "no action " << name;
    return nullptr;
}

class MainWindowViewTest : public ::testing::Test {
protected:
    // The body runs only after every member, the view included, has been built, so the caption and
    // the three records reach the view as model changes rather than as its starting state.
    MainWindowViewTest() {
        frmmain.set_caption(u"栎桥IP代理 6.6");
        for (const char16_t* name : {u"香港-01", u"香港-02", u"香港-03"}) {
            ps record;
            record.name = name;
            frmmain.vt1.add(record);
        }
    }
    // Members are built in declaration order: the app first, since the window model needs it, and
    // the composition before the view, so the handlers are wired when the view is built.
    testing::ViewTestApp fixture;
    Tfrmmain frmmain{fixture.app};
    // Its subsystems and handlers, wired as the client wires them, before the view is built.
    const int composed_ = (compose_main_window(fixture.app, frmmain), 0);
    // The toolkit keeps a reference to this registry, so the registry is declared before it.
    ViewRegistry views;
    QtToolkit toolkit{views};
    FrmmainView view{frmmain, toolkit, nullptr, QString::fromUtf8("拨号为模拟")};
};

// The sizes are the client area and the panes as the view lays them out.
TEST_F(MainWindowViewTest, BuildsWithTheDesignSizesCaptionsAndHiddenEntries) {
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("栎桥IP代理 6.6"));
    auto* client = child<QWidget>(view, "client");
    EXPECT_EQ(client->size(), QSize(797, 513));
    EXPECT_EQ(child<QWidget>(view, "vt1")->size(), QSize(380, 286));
    EXPECT_EQ(child<QWidget>(view, "web1")->size(), QSize(790, 75));
    EXPECT_EQ(child<QWidget>(view, "web2")->size(), QSize(400, 316));
    EXPECT_EQ(child<QPushButton>(view, "btn_conn")->text(), QString::fromUtf8("启动连接"));
    EXPECT_FALSE(child<QPushButton>(view, "btn_disconn")->isEnabled());
    EXPECT_EQ(child<QLabel>(view, "statuslabel")->text(), QString::fromUtf8("未连接"));

    // Each name is checked only if the action exists; a missing one has already failed inside
    // action().
    for (const char* shown : {"N2", "N11", "N3", "N4", "O1", "N14", "N15", "N9", "N7", "N16", "N8",
                              "N17", "N18", "N19"}) {
        if (auto* a = action(view, shown)) {
            EXPECT_TRUE(a->isVisible()) << shown;
        }
    }
    for (const char* hidden : {"N10", "H1", "L2TPQ1", "onechangeline", "N5", "N6", "V1", "N1"}) {
        if (auto* a = action(view, hidden)) {
            EXPECT_FALSE(a->isVisible()) << hidden;
        }
    }
    EXPECT_EQ(view.tray_menu()->objectName(), "taskmenu1");
}

// The tree's model is read directly, so the checks need no painting and no visible window.
TEST_F(MainWindowViewTest, TreeShowsTheModelsRowsHeadersAndColours) {
    auto* tree = child<QTreeView>(view, "vt1");
    auto* rows = tree->model();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("延时(ms)"));
    // Row 1 is the second record added, because nothing has sorted the rows yet.
    EXPECT_EQ(rows->index(1, 0).data().toString(), QString::fromUtf8("香港-02"));

    // A measured delay and the focus change the model's colours; the view repaints them.
    frmmain.vt1.set_delay(*frmmain.vt1.find(frmmain.vt1.nodes()[1].id), u"180");
    frmmain.vt1.set_focused(frmmain.vt1.nodes()[0].id);
    frmmain.vt1.notify_records_changed();
    QCoreApplication::processEvents();  // the tree redraws once per burst of changes
    EXPECT_EQ(rows->index(1, 1).data().toString(), "180");
    EXPECT_EQ(rows->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor::fromRgb(kDelayFill200));
    EXPECT_EQ(rows->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor::fromRgb(kFocusFont));
    EXPECT_TRUE(rows->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(MainWindowViewTest, ClicksReachTheHandlers) {
    bool connect_clicked = false;
    frmmain.btn_conn.on_click = [&] { connect_clicked = true; };
    child<QPushButton>(view, "btn_conn")->click();
    EXPECT_TRUE(connect_clicked);

    // A header click sorts through the model; the indicator follows.
    auto* tree = child<QTreeView>(view, "vt1");
    // The direction is recorded first, so the test holds whichever direction the model starts in.
    const auto before = frmmain.vt1.sort_direction();
    emit tree->header()->sectionClicked(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmmain.vt1.sort_column(), 0);
    EXPECT_NE(frmmain.vt1.sort_direction(), before);
    EXPECT_EQ(tree->header()->sortIndicatorSection(), 0);
    // The header's arrow and the model's direction must agree, whichever way the click turned
    // them.
    EXPECT_EQ(tree->header()->sortIndicatorOrder() == Qt::AscendingOrder,
              frmmain.vt1.sort_direction() == SortDirection::Ascending);

    // A click on a row focuses that line in the model.
    const auto row = 2;
    // The expected name is read after the sort, so it is the name now shown in row 2 and not the
    // one added third.
    const auto expected = tree->model()->index(row, 0).data().toString();
    emit tree->clicked(tree->model()->index(row, 0));
    ASSERT_NE(frmmain.vt1.focused(), nullptr);
    EXPECT_EQ(to_qstring(text(frmmain.vt1.name(*frmmain.vt1.focused()))), expected);

    // The line menu's "copy" entry runs its handler, which uses the toolkit's clipboard.
    frmmain.IPAddrTxt.set_items({u"香港-03"});
    frmmain.IPAddrTxt.set_item_index(0);
    action(view, "N19")->trigger();
    // The clipboard checked is the recording toolkit's in the fixture, not the Qt toolkit the view
    // uses.
    EXPECT_EQ(fixture.toolkit.clipboard, u"香港-03");
}

// The tree by keyboard and right click: the arrows move the line box with the focus, Enter and
// Space act as a click, a right click chooses the row under the mouse before its menu opens;
// rows are 20 px high; rows in the catalogue's order show no sort arrow.
TEST_F(MainWindowViewTest, TreeFollowsKeysAndRightClickWithDesignRows) {
    // The box holds all three names, so it can show whichever line the tree focuses.
    frmmain.IPAddrTxt.set_items({u"香港-01", u"香港-02", u"香港-03"});
    // The window is shown and events are run so the tree has a real layout before visualRect is
    // measured.
    view.show();
    QCoreApplication::processEvents();
    auto* tree = child<QTreeView>(view, "vt1");
    EXPECT_EQ(tree->visualRect(tree->model()->index(0, 0)).height(), LineTree::kRowHeight);
    EXPECT_FALSE(tree->header()->isSortIndicatorShown()) << "rows in the catalogue's order";

    // Clicking row 0 first gives the keys a known starting row.
    emit tree->clicked(tree->model()->index(0, 0));
    EXPECT_EQ(frmmain.IPAddrTxt.value(), u"香港-01");
    // The tree takes the focus, so the arrow keys move its current row.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_NE(frmmain.vt1.focused(), nullptr);
    EXPECT_EQ(frmmain.vt1.name(*frmmain.vt1.focused()), u"香港-02");
    EXPECT_EQ(frmmain.IPAddrTxt.value(), u"香港-02") << "the line box follows the keys";
    QTest::keyClick(tree, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(frmmain.IPAddrTxt.value(), u"香港-03");

    // Enter and Space act as a click on the current row, even when the line box moved away.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // The box is moved back to the first item before each key, so only the key can bring it
        // back to the third line.
        frmmain.IPAddrTxt.set_item_index(0);
        QTest::keyClick(tree, key);
        EXPECT_EQ(frmmain.IPAddrTxt.value(), u"香港-03") << key;
    }

    // A right click on the first row makes it the line the menu acts on.
    const QPoint first_row = tree->visualRect(tree->model()->index(0, 0)).center();
    emit tree->customContextMenuRequested(first_row);
    QCoreApplication::processEvents();
    // Any popup menu the request opened is hidden, so it does not stay open for the checks and
    // tests that follow.
    for (auto* menu : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(menu) && menu->isVisible()) {
            menu->hide();
        }
    }
    EXPECT_EQ(frmmain.vt1.name(*frmmain.vt1.focused()), u"香港-01");
    EXPECT_EQ(frmmain.IPAddrTxt.value(), u"香港-01");

    // The rows were in the catalogue's order up to here, so this is the first click that sorts
    // them.
    emit tree->header()->sectionClicked(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree->header()->isSortIndicatorShown()) << "sorted by the header";
}

// All the model changes are made before one round of events, and each widget must show its value
// after that round.
TEST_F(MainWindowViewTest, ModelChangesReachTheWidgets) {
    frmmain.statuslabel.set_caption(u"连接成功");
    frmmain.btn_disconn.set_enabled(true);
    frmmain.AreaTxt2.set_items({u"香港", u"日本"});
    frmmain.AreaTxt2.set_item_index(1);
    frmmain.N5.set_visible(true);
    frmmain.set_caption(u"QOR Network Client 6.6");
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QLabel>(view, "statuslabel")->text(), QString::fromUtf8("连接成功"));
    EXPECT_TRUE(child<QPushButton>(view, "btn_disconn")->isEnabled());
    EXPECT_EQ(child<QComboBox>(view, "AreaTxt2")->currentText(), QString::fromUtf8("日本"));
    EXPECT_TRUE(action(view, "N5")->isVisible());
    EXPECT_EQ(view.windowTitle(), "QOR Network Client 6.6");
}

// Closing the view must end the application with exit code 0.
TEST_F(MainWindowViewTest, ClosingTheWindowRunsTheCloseSteps) {
    view.close();
    EXPECT_TRUE(fixture.app.exited());
    EXPECT_EQ(fixture.app.exit_code(), 0);
}

// No view is built here; each test builds its own once it has set up what it needs.
class LoginViewTest : public ::testing::Test {
protected:
    testing::ViewTestApp fixture;
    Tfrmmain frmmain{fixture.app};
    Tfrmlogin login{fixture.app, frmmain};
};

TEST_F(LoginViewTest, BuildsAlwaysOnTopWithItsControls) {
    FrmloginView view(login, nullptr);
    EXPECT_EQ(view.size(), QSize(349, 301));
    EXPECT_TRUE(view.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(child<QLineEdit>(view, "edt_pass")->echoMode(), QLineEdit::Password);
    // The language box holds exactly three entries.
    EXPECT_EQ(child<QComboBox>(view, "lang")->count(), 3);
    // isVisibleTo asks whether the box is hidden within the window, so the answer does not depend
    // on the window itself being shown.
    EXPECT_FALSE(child<QCheckBox>(view, "chkstatus")->isVisibleTo(&view));
    EXPECT_EQ(child<QPushButton>(view, "btn_login")->text(), QString::fromUtf8("登  陆"));
}

TEST_F(LoginViewTest, TypingAndEnterReachTheLoginsChecks) {
    FrmloginView view(login, nullptr);
    view.show();
    // Enter with an empty user name: the login's own check answers.
    QTest::keyClick(child<QLineEdit>(view, "edt_user"), Qt::Key_Return);
    ASSERT_EQ(fixture.toolkit.messages.size(), 1u);
    EXPECT_EQ(fixture.toolkit.messages[0].message, u"账号不能为空");

    // Typing into the edit is copied to the model's value, which the next check reads.
    QTest::keyClicks(child<QLineEdit>(view, "edt_user"), "demo");
    EXPECT_EQ(login.edt_user.value(), u"demo");
    child<QPushButton>(view, "btn_login")->click();
    ASSERT_EQ(fixture.toolkit.messages.size(), 2u);
    EXPECT_EQ(fixture.toolkit.messages[1].message, u"密码必须输入");
    // After the missing-password message, the focus moves to the password field.
    EXPECT_EQ(view.focusWidget(), child<QLineEdit>(view, "edt_pass"));
}

TEST_F(LoginViewTest, TheCancelKeyAndTheTitleBarCloseTheLogin) {
    for (bool by_key : {true, false}) {
        // A fresh login is made for each pass, because the first one ends up closed.
        Tfrmlogin fresh(fixture.app, frmmain);
        FrmloginView view(fresh, nullptr);
        // Making the model visible shows the view, and the wait for an active window lets the
        // Escape key reach it.
        fresh.set_visible(true);
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        if (by_key) {
            QTest::keyClick(&view, Qt::Key_Escape);
        } else {
            view.close();
        }
        EXPECT_TRUE(fresh.closed()) << by_key;
        EXPECT_FALSE(view.isVisible()) << by_key;
        EXPECT_FALSE(fixture.app.session.logged_in);
    }
}

TEST(UpdateNoticeView, ButtonsEndTheNoticeAsTheModelSays) {
    testing::ViewTestApp fixture;
    // The session gets a download address before either notice is built.
    fixture.app.session.download_url = u"http://127.0.0.1/setup.exe";
    for (const char* button : {"sButton1", "sButton2"}) {
        TForm6 notice(fixture.app);
        // FormShow runs before the view exists, so the view is built from the state it leaves.
        notice.FormShow();
        Form6View view(notice);
        EXPECT_EQ(view.windowTitle(), QString::fromUtf8("软件更新"));
        EXPECT_EQ(child<QLabel>(view, "sLabel1")->palette().color(QPalette::WindowText),
                  QColor(Qt::red));
        child<QPushButton>(view, button)->click();
        EXPECT_FALSE(notice.visible());
    }
    // After both buttons, the session's update choice is u"2" and exactly one address was opened,
    // so only one of the two clicks opened the download.
    EXPECT_EQ(fixture.app.session.update_choice, u"2");
    EXPECT_EQ(fixture.toolkit.opened_urls, std::vector<text>{u"http://127.0.0.1/setup.exe"});
}

}  // namespace
}  // namespace qor::qt

namespace qor::qt {
namespace {

TEST_F(MainWindowViewTest, ABurstOfNewLinesIsDrawnOnceItIsComplete) {
    auto* tree = child<QTreeView>(view, "vt1");
    int resets = 0;
    QObject::connect(tree->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The clear and all 500 additions happen before the event loop runs again, so they form one
    // burst, and the model must be reset once for all of it, the clear included.
    frmmain.vt1.clear();
    for (int i = 0; i < 500; ++i) {
        ps record;
        record.name = u"线路" + to_text(i);
        frmmain.vt1.add(record);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->model()->rowCount(), 500);
    // Redrawing after every single line made filling a large area quadratic.
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace qor::qt
