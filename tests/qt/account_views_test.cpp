// The register, top-up and password windows drawn offscreen, each opened from its main-menu entry
// and (register, top-up) from the login window's button: the captions, masked password boxes,
// typing reaching the model, and the buttons ending the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "app/composition_root.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "gui/form2_view.h"
#include "gui/form3_view.h"
#include "gui/form4_view.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

// The view the client registers for a model, built as the toolkit would when it shows it.
std::unique_ptr<WindowView> view_for(WindowModel& model) {
    // Picks the view by the model's dynamic type and returns null for any other model, which
    // check_and_cancel treats as a failure.
    if (auto* m = dynamic_cast<TForm2*>(&model)) {
        return std::make_unique<Form2View>(*m);
    }
    if (auto* m = dynamic_cast<TForm3*>(&model)) {
        return std::make_unique<Form3View>(*m);
    }
    if (auto* m = dynamic_cast<TForm4*>(&model)) {
        return std::make_unique<Form4View>(*m);
    }
    return nullptr;
}

// For one window title, the line edits that must mask their text and those that must show it.
struct Expected {
    const char* title;
    std::vector<const char*> masked;
    std::vector<const char*> plain;
};

class AccountViewsTest : public ::testing::Test {
protected:
    // English captions make the titles in expected match. Every modal window a model opens then
    // goes through check_and_cancel.
    AccountViewsTest() {
        compose_main_window(fixture.app, frmmain);
        fixture.app.session.lang_code = kLangEnglish;
        fixture.toolkit.on_modal = [this](WindowModel& model) { check_and_cancel(model); };
    }

    // Looks the window up by its title (at() throws for a title not in expected), checks each
    // box's echo mode, types into UserID, then cancels and expects the model's result to be
    // Cancel.
    void check_and_cancel(WindowModel& model) {
        auto view = view_for(model);
        ASSERT_NE(view, nullptr);
        titles.push_back(view->windowTitle());
        const Expected& e = expected.at(view->windowTitle().toStdString());
        for (const char* name : e.masked) {
            auto* box = view->findChild<QLineEdit*>(name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->echoMode(), QLineEdit::Password) << name;
        }
        for (const char* name : e.plain) {
            auto* box = view->findChild<QLineEdit*>(name);
            ASSERT_NE(box, nullptr) << name;
            EXPECT_EQ(box->echoMode(), QLineEdit::Normal) << name;
        }
        auto* user = view->findChild<QLineEdit*>("UserID");
        ASSERT_NE(user, nullptr);
        QTest::keyClicks(user, "bob");
        // Records the box's text after typing, so the test sees what the typing produced for each
        // window.
        user_names.push_back(user->text().toStdString());
        auto* cancel = view->findChild<QPushButton*>("sButton2");
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QString("Cancel"));
        cancel->click();
        EXPECT_EQ(model.modal_result(), ModalResult::Cancel);
    }

    // Finds a menu action by object name. If none matches, it reports a failure and returns null,
    // so callers assert on the result.
    QAction* menu(QWidget& view, const char* name) {
        for (auto* a : view.findChildren<QAction*>()) {
            if (a->objectName() == name) {
                return a;
            }
        }
        ADD_FAILURE() << "no entry " << name;
        return nullptr;
    }

    testing::ViewTestApp fixture;
    // Declared after fixture because it is built from fixture.app.
    Tfrmmain frmmain{fixture.app};
    ViewRegistry views;
    // The main view's own toolkit. Modal windows go through fixture.toolkit, whose on_modal hook
    // is the one set above.
    QtToolkit toolkit{views};
    std::map<std::string, Expected> expected{
        {"Register",
         {"Register",
          {"Upassword", "Upassword2"},
          {"UserID", "User_Mobile", "Email_Address", "User_QQ", "User_Address"}}},
        {"Top Up by Pre-paid cards",
         {"Top Up by Pre-paid cards", {"Upassword"}, {"UserID", "mycardid", "mycardpass"}}},
        {"Update Password",
         {"Update Password", {"Upassword", "Upassword1", "Upassword2"}, {"UserID"}}},
    };
    std::vector<QString> titles;
    std::vector<std::string> user_names;
};

TEST_F(AccountViewsTest, MainMenuEntriesOpenEachAccountWindow) {
    FrmmainView main_view{frmmain, toolkit, nullptr, QString()};
    // These three entries must open Register, Top Up and Update Password, in that order.
    for (const char* entry : {"N11", "N3", "N4"}) {
        QAction* action = menu(main_view, entry);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }
    EXPECT_EQ(titles,
              (std::vector<QString>{"Register", "Top Up by Pre-paid cards", "Update Password"}));
    EXPECT_EQ(user_names, (std::vector<std::string>{"bob", "bob", "bob"}));
    // Cancel sends nothing, so no reply box.
    EXPECT_TRUE(fixture.toolkit.messages.empty());
}

TEST_F(AccountViewsTest, LoginButtonsOpenRegisterAndTopUp) {
    Tfrmlogin login(fixture.app, frmmain);
    FrmloginView login_view{login, nullptr};
    // The login window's first two buttons must open Register and Top Up.
    for (const char* button : {"sButton1", "sButton2"}) {
        auto* b = login_view.findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Register", "Top Up by Pre-paid cards"}));
}

TEST_F(AccountViewsTest, SubmitRefusalMovesTheFocusToTheNamedBox) {
    // Replaces the default hook: submits Register with a five-character password and checks the
    // refusal. The value reaches the model, the focus moves to Upassword, the window stays open
    // and the hint label shows.
    fixture.toolkit.on_modal = [](WindowModel& model) {
        auto& reg = dynamic_cast<TForm2&>(model);
        Form2View view(reg);
        view.show();
        QTest::keyClicks(view.findChild<QLineEdit*>("UserID"), "bob");
        auto* password = view.findChild<QLineEdit*>("Upassword");
        QTest::keyClicks(password, "12345");
        view.findChild<QPushButton*>("sButton1")->click();
        EXPECT_EQ(reg.Upassword.value(), u"12345");
        EXPECT_EQ(reg.focused(), &reg.Upassword);
        EXPECT_TRUE(reg.visible());
        EXPECT_EQ(view.findChild<QLabel*>("sLabel9")->text(),
                  QString("The above 4 at least need to fill in 1"));
        view.findChild<QPushButton*>("sButton2")->click();
        // Cancel then hides the window.
        EXPECT_FALSE(reg.visible());
    };
    FrmmainView main_view{frmmain, toolkit, nullptr, QString()};
    QAction* action = menu(main_view, "N11");
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(fixture.toolkit.messages.size(), 1u);
    // The refusal reaches fixture.toolkit as exactly one message box with this text.
    EXPECT_EQ(fixture.toolkit.messages[0].message, u"Need at least 6");
}

}  // namespace
}  // namespace qor::qt
