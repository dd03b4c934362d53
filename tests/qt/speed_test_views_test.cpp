// The single speed test's window: placed beside the main window's view, its lines drawn as they
// come, hidden by its close box and shown again by the next test.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include "app/composition_root.h"
#include "app/form1.h"
#include "app/frmmain.h"
#include "gui/form1_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

// Builds a composed main window model and its view at construction. The destructor's body runs
// before the members are destroyed, so the toolkit releases its windows while the models they draw
// still exist.
class SpeedTestViewTest : public ::testing::Test {
protected:
    SpeedTestViewTest() {
        views.add<TForm1>([](TForm1& m) { return std::make_unique<Form1View>(m); });
    }
    ~SpeedTestViewTest() override { toolkit.release_windows(); }
    testing::ViewTestApp fixture;
    Tfrmmain frmmain{fixture.app};
    // The comma expression runs compose_main_window during member initialisation, right after
    // frmmain is built and before the registry, toolkit and view below.
    const int composed_ = (compose_main_window(fixture.app, frmmain), 0);
    ViewRegistry views;
    QtToolkit toolkit{views};
    FrmmainView main_view{frmmain, toolkit, nullptr, QString()};
};

// Returns the first Form1View among the top-level widgets, or null.
Form1View* form1_view() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* view = qobject_cast<Form1View*>(widget)) {
            return view;
        }
    }
    return nullptr;
}

TEST_F(SpeedTestViewTest, WindowOpensBesideTheMainWindowAndShowsItsLines) {
    main_view.move(120, 90);
    TForm1& form = frmmain.form1();
    // Places the form at an offset of (300, 20) from the main window, so the view's position is
    // expected to be main_view.pos() + (300, 20).
    toolkit.place_window(form, frmmain, 300, 20);
    form.FormShow();
    toolkit.show(form);
    Form1View* view = form1_view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->pos(), main_view.pos() + QPoint(300, 20));
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("速度测试"));
    EXPECT_EQ(view->findChild<QPushButton*>("Button1")->text(), QString::fromUtf8("重新测试"));

    auto* list = view->findChild<QListWidget*>("ListBox1");
    ASSERT_NE(list, nullptr);
    form.ListBox1.add_item(u"hk1:  time=23 ms");
    form.ListBox1.add_item(u"Request timed out.");
    // Changes to the list reach the widget through events, so they are processed before the rows
    // are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QString("Request timed out."));
    form.ListBox1.clear();
    form.ListBox1.add_item(u"hk1:  time<10 ms");
    QCoreApplication::processEvents();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QString("hk1:  time<10 ms"));

    // The close box hides it; the next test shows it again.
    view->close();
    // Closing the view also marks the model hidden, and the next show brings the same view back.
    EXPECT_FALSE(form.visible());
    EXPECT_FALSE(view->isVisible());
    toolkit.show(form);
    EXPECT_TRUE(view->isVisible());
}

}  // namespace
}  // namespace qor::qt
