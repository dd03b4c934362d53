/*
 * Tests for ControlBinder, which ties model controls to Qt widgets in both directions. Model
 * setters show up on the bound widgets once the event loop has run. Clicks, typing, choices and
 * menu triggers on the widgets reach the models' on_click and on_change handlers in the order they
 * happen. A bound WebView sends each navigation through a PageLoader and shows only the newest
 * page's reply. When the binder and widget are destroyed, the model is unhooked, so later replies
 * and navigations go nowhere.
 */
#include "gui/bindings.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>

#include "qt_test_environment.h"

namespace qor::qt {
namespace {

// The binder is declared after the models and widgets, so it is destroyed first and never outlives
// either side of a binding.
TEST(Bindings, ModelChangesRedrawTheWidgets) {
    Label label{"statuslabel"};
    Button button{"btn_disconn"};
    Edit edit{"edt_pass"};
    ComboBox combo{"AreaTxt2"};
    QLabel qlabel;
    QPushButton qbutton;
    QLineEdit qedit;
    QComboBox qcombo;
    ControlBinder binder;
    binder.bind(label, &qlabel);
    binder.bind(button, &qbutton);
    binder.bind(edit, &qedit);
    binder.bind(combo, &qcombo);

    // Every change below is made after binding, so each one has to travel from the model to its
    // widget.
    label.set_caption(u"连接成功");
    label.set_font_colour(0xFF0000);
    button.set_caption(u"断开连接");
    button.set_enabled(false);
    edit.set_password(true);
    edit.set_text(u"secret");
    combo.set_items({u"香港", u"日本"});
    combo.set_item_index(1);
    label.set_visible(false);
    QCoreApplication::processEvents();  // lists redraw once per burst of changes

    EXPECT_EQ(qlabel.text(), QString::fromUtf8("连接成功"));
    // The colour 0xFF0000 is read as red, green, blue bytes: 0xFF red, 0 green, 0 blue.
    EXPECT_EQ(qlabel.palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_TRUE(qlabel.isHidden());
    EXPECT_EQ(qbutton.text(), QString::fromUtf8("断开连接"));
    EXPECT_FALSE(qbutton.isEnabled());
    EXPECT_EQ(qedit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(qedit.text(), "secret");
    ASSERT_EQ(qcombo.count(), 2);
    EXPECT_EQ(qcombo.currentText(), QString::fromUtf8("日本"));
    // An index of -1 clears the selection instead of being refused, and the widget follows only
    // after the next processEvents.
    combo.set_item_index(-1);
    QCoreApplication::processEvents();
    EXPECT_EQ(qcombo.currentIndex(), -1);
}

TEST(Bindings, WhatTheUserDoesReachesTheHandlers) {
    Button button{"btn_conn"};
    Edit edit{"edt_user"};
    CheckBox check{"chkpass"};
    RadioButton pptp{"rb_pptp"};
    RadioButton l2tp{"rb_lp2p"};
    ComboBox combo{"IPAddrTxt"};
    MenuItem item{"N19"};
    make_radio_group({&pptp, &l2tp});
    pptp.set_checked(true);
    // The items are set before binding, so the widget is already filled when bind runs;
    // activated(2) then picks "c".
    combo.set_items({u"a", u"b", u"c"});

    std::vector<std::string> handled;
    button.on_click = [&] { handled.push_back("button"); };
    edit.on_change = [&] { handled.push_back("edit:" + to_utf8(edit.value())); };
    check.on_click = [&] { handled.push_back(check.checked() ? "check:on" : "check:off"); };
    l2tp.on_click = [&] { handled.push_back("l2tp"); };
    combo.on_change = [&] { handled.push_back("combo:" + to_utf8(combo.value())); };
    item.on_click = [&] { handled.push_back("menu"); };

    QPushButton qbutton;
    QLineEdit qedit;
    QCheckBox qcheck;
    QRadioButton qpptp;
    QRadioButton ql2tp;
    QComboBox qcombo;
    QAction qaction(nullptr);
    ControlBinder binder;
    binder.bind(button, &qbutton);
    binder.bind(edit, &qedit);
    binder.bind(check, &qcheck);
    binder.bind(pptp, &qpptp);
    binder.bind(l2tp, &ql2tp);
    binder.bind(combo, &qcombo);
    binder.bind(item, &qaction);

    // Each action adds one handler entry, except keyClicks: it types two characters, so on_change
    // runs twice ("edit:a", then "edit:ab"), seven entries in all.
    qbutton.click();
    QTest::keyClicks(&qedit, "ab");
    qcheck.click();
    ql2tp.click();
    // The signal is emitted directly, as a user's choice would be, rather than through
    // setCurrentIndex.
    qcombo.activated(2);
    qaction.trigger();

    EXPECT_EQ(handled, (std::vector<std::string>{"button", "edit:a", "edit:ab", "check:on", "l2tp",
                                                 "combo:c", "menu"}));
    EXPECT_FALSE(qpptp.isChecked());
    EXPECT_TRUE(ql2tp.isChecked());
    // The model follows the widget: clicking l2tp unchecks pptp in the model as well as on screen.
    EXPECT_FALSE(pptp.checked());

    // A disabled button ignores the click, as its model does.
    button.set_enabled(false);
    // The list stays at seven entries: the widget's click never reaches on_click.
    qbutton.click();
    EXPECT_EQ(handled.size(), 7u);
}

// State set on the model before binding is applied by bind itself; the checks run with no
// processEvents in between.
TEST(Bindings, HiddenMenuEntriesAreHidden) {
    MenuItem item{"N10"};
    item.set_caption(u"登录查询");
    item.set_visible(false);
    QAction action(nullptr);
    ControlBinder binder;
    binder.bind(item, &action);
    EXPECT_FALSE(action.isVisible());
    EXPECT_EQ(action.text(), QString::fromUtf8("登录查询"));
}

// Records each request with its completion callback and never completes one itself, so the test
// decides which reply arrives and when.
class FakeLoader : public PageLoader {
public:
    void load(const text& url, std::function<void(std::optional<QString>)> done) override {
        requests.push_back({url, std::move(done)});
    }
    std::vector<std::pair<text, std::function<void(std::optional<QString>)>>> requests;
};

TEST(Bindings, WebViewShowsTheNewestPageOnly) {
    WebView view{"web1"};
    QTextBrowser browser;
    FakeLoader loader;
    ControlBinder binder;
    binder.bind(view, &browser, &loader);

    view.navigate(u"http://127.0.0.1/old.htm");
    view.navigate(u"http://127.0.0.1/new.htm");
    ASSERT_EQ(loader.requests.size(), 2u);
    // The newer reply is answered first; the older one then arrives after it and must not
    // overwrite it.
    loader.requests[1].second(QString("<p>new</p>"));
    loader.requests[0].second(QString("<p>old</p>"));  // arrives late: ignored
    EXPECT_TRUE(browser.toPlainText().contains("new"));
    EXPECT_FALSE(browser.toPlainText().contains("old"));
}

// The browser and binder die at the end of the inner scope, while the loader still holds the
// pending callback.
TEST(Bindings, ALatePageAfterTheViewWentIsDropped) {
    WebView view{"web2"};
    FakeLoader loader;
    {
        QTextBrowser browser;
        ControlBinder binder;
        binder.bind(view, &browser, &loader);
        view.navigate(u"http://127.0.0.1/news.htm");
    }
    ASSERT_EQ(loader.requests.size(), 1u);
    loader.requests[0].second(QString("<p>late</p>"));  // must not touch the destroyed widget
    // Because the binder has gone, this navigation no longer reaches the loader, so the count
    // stays at one.
    view.navigate(u"http://127.0.0.1/again.htm");       // and the model is unhooked
    EXPECT_EQ(loader.requests.size(), 1u);
}

}  // namespace
}  // namespace qor::qt
