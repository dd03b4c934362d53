// The preferences window drawn offscreen: opened from the main window's menu, a changed redial
// interval confirmed with OK lands in the store.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/composition_root.h"
#include "app/form7.h"
#include "app/frmmain.h"
#include "gui/form7_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "platform/settings_store.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

TEST(PreferencesView, MenuOpensItAndOkStoresTheRedialInterval) {
    testing::ViewTestApp fixture;
    Tfrmmain frmmain{fixture.app};
    compose_main_window(fixture.app, frmmain);
    ViewRegistry views;
    QtToolkit toolkit{views};
    FrmmainView main_view{frmmain, toolkit, nullptr, QString()};

    int shown = 0;
    // Runs where the preferences window would be run modally. The view is built, driven and
    // destroyed inside this callback, before the count is checked after trigger.
    fixture.toolkit.on_modal = [&](WindowModel& w) {
        auto* model = dynamic_cast<TForm7*>(&w);
        ASSERT_NE(model, nullptr);
        ++shown;
        Form7View view(*model);
        EXPECT_EQ(view.windowTitle(), QString::fromUtf8("高级设置"));
        // Without the change-IP switch the timed-change and hotkey boxes are hidden.
        EXPECT_TRUE(view.findChild<QGroupBox*>("sGroupBox1")->isHidden());
        auto* redial = view.findChild<QLineEdit*>("redialtime");
        ASSERT_NE(redial, nullptr);
        EXPECT_EQ(redial->text(), QString("30"));
        // The text is selected first, so the typed "45" replaces "30" instead of being appended to
        // it.
        redial->selectAll();
        QTest::keyClicks(redial, "45");
        view.findChild<QCheckBox*>("redialcheck")->click();
        // The button acts as OK, and the model is expected to be hidden afterwards.
        view.findChild<QPushButton*>("sButton1")->click();
        EXPECT_FALSE(model->visible());
    };
    QAction* menu = nullptr;
    // If several actions carry the name, the last one found wins.
    for (auto* a : main_view.findChildren<QAction*>()) {
        if (a->objectName() == "N15") {
            menu = a;
        }
    }
    ASSERT_NE(menu, nullptr);
    menu->trigger();

    EXPECT_EQ(shown, 1);
    // Every message the fake toolkit was asked to show lands in messages; none are expected.
    EXPECT_TRUE(fixture.toolkit.messages.empty());
    const auto stored =
        fixture.store.read(RootKey::CurrentUser, u"Software\\roriviv", u"redialtime");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::get<text>(*stored), u"45");
    EXPECT_EQ(fixture.app.settings.redial_on, u"2");
    EXPECT_EQ(fixture.app.settings.redial_secs, u"45");
}

}  // namespace
}  // namespace qor::qt
