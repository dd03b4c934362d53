/*
 * Tests QtToolkit against the shared QApplication: message boxes, modal windows, tray minimising
 * and balloons, deferred preparation of views, and the clipboard. Blocking calls such as
 * message_box and show_modal are driven by when_modal, which queues the test's actions to run
 * inside the modal loop that the call starts; those actions find the open widget among the
 * top-level widgets. The toolkit gets its views from a ViewRegistry that maps a model type to a
 * factory, and the preparation tests count how often that factory runs.
 */
#include "gui/qt_toolkit.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_test_environment.h"
#include "ui/button_texts.h"

namespace qor::qt {
namespace {

using testing::when_modal;

// A window with one button whose handler ends the modal run with Ok.
class OkWindow : public WindowModel {
public:
    // The click handler sets the modal result, and that is what ends a show_modal run on this
    // window in the tests below.
    OkWindow() {
        set_caption(u"确认");
        ok.set_caption(u"确定");
        ok.on_click = [this] { set_modal_result(ModalResult::Ok); };
    }
    Button ok{"ok"};
};

class OkWindowView : public WindowView {
public:
    explicit OkWindowView(OkWindow& model) : WindowView(model) {
        auto* button = new QPushButton(this);
        // The object name "ok" is how the tests find this button inside the modal window.
        button->setObjectName("ok");
        (new QVBoxLayout(this))->addWidget(button);
        // The modal test relies on this binding to carry the model's caption to the widget's text
        // and the widget's click to on_click.
        binder_.bind(model.ok, button);
    }
};

class QtToolkitTest : public ::testing::Test {
protected:
    QtToolkitTest() {
        // This factory is what the toolkit calls whenever it needs a view of an OkWindow.
        views.add<OkWindow>([](OkWindow& m) { return std::make_unique<OkWindowView>(m); });
    }
    ViewRegistry views;
    QtToolkit toolkit{views};
};

// Returns the first visible QMessageBox among the top-level widgets, or null when none is open;
// the visibility check skips boxes that still exist but are closed.
QMessageBox* open_message_box() {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST_F(QtToolkitTest, MessageBoxShowsTitleAndTextAndReturnsTheButtonPressed) {
    struct Case {
        MessageButtons buttons;
        QMessageBox::StandardButton press;  // NoButton: close the box with Escape
        MessageAnswer expected;
    };
    // The expected answers say that Escape counts as No in a Yes/No box and as Cancel in an
    // Ok/Cancel box.
    const Case cases[] = {
        {MessageButtons::YesNo, QMessageBox::Yes, MessageAnswer::Yes},
        {MessageButtons::YesNo, QMessageBox::No, MessageAnswer::No},
        {MessageButtons::YesNo, QMessageBox::NoButton, MessageAnswer::No},
        {MessageButtons::Ok, QMessageBox::Ok, MessageAnswer::Ok},
        {MessageButtons::OkCancel, QMessageBox::NoButton, MessageAnswer::Cancel},
    };
    for (const auto& c : cases) {
        QString seen_title;
        QString seen_text;
        // Queued before message_box is called, so it runs once the box's modal loop is spinning;
        // ASSERT_NE here returns only from this lambda, not from the test.
        when_modal([&] {
            auto* box = open_message_box();
            ASSERT_NE(box, nullptr);
            seen_title = box->windowTitle();
            seen_text = box->text();
            if (c.press == QMessageBox::NoButton) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                box->button(c.press)->click();
            }
        });
        const auto answer = toolkit.message_box(u"账号不能为空", u"栎桥IP代理 6.6", c.buttons,
                                                MessageIcon::Warning);
        EXPECT_EQ(answer, c.expected) << int(c.buttons) << " " << int(c.press);
        EXPECT_EQ(seen_title, QString::fromUtf8("栎桥IP代理 6.6"));
        EXPECT_EQ(seen_text, QString::fromUtf8("账号不能为空"));
    }
}

// The standard buttons speak the interface language: the client hands the toolkit its captions.
TEST_F(QtToolkitTest, MessageBoxButtonsCarryTheCaptionsOfTheInterfaceLanguage) {
    // Each standard button's caption comes from this callback, which returns the zh member of the
    // texts that button_texts::of gives for that answer.
    toolkit.button_caption = [](MessageAnswer button) { return text(button_texts::of(button).zh); };
    QStringList seen;
    when_modal([&] {
        auto* box = open_message_box();
        ASSERT_NE(box, nullptr);
        for (auto* button : box->buttons()) {
            seen << button->text();
        }
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(toolkit.message_box(u"确实要退出吗？", u"栎桥IP代理 6.6", MessageButtons::YesNoCancel,
                                  MessageIcon::Question),
              MessageAnswer::No);
    // Sorting both lists compares the captions without depending on the order in which the style
    // lays the buttons out.
    seen.sort();
    QStringList expected{QString::fromUtf8("是"), QString::fromUtf8("否"),
                         QString::fromUtf8("取消")};
    expected.sort();
    EXPECT_EQ(seen, expected);
}

TEST_F(QtToolkitTest, ModalWindowRunsUntilItsHandlerSetsTheResult) {
    OkWindow window;
    when_modal([&] {
        EXPECT_TRUE(window.visible());
        // activeModalWidget is checked before use, so a missing modal window fails the assertion
        // instead of dereferencing null.
        auto* button = QApplication::activeModalWidget()
                           ? QApplication::activeModalWidget()->findChild<QPushButton*>("ok")
                           : nullptr;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8("确定"));
        button->click();
    });
    toolkit.show_modal(window);
    EXPECT_EQ(window.modal_result(), ModalResult::Ok);
    // show_modal returns only after the click, and afterwards the model reports itself hidden.
    EXPECT_FALSE(window.visible());
}

TEST_F(QtToolkitTest, ClosingAModalWindowCancelsIt) {
    OkWindow window;
    // Closing the window directly, with no handler run, must still end the modal loop, and the
    // result is then Cancel.
    when_modal([] { QApplication::activeModalWidget()->close(); });
    toolkit.show_modal(window);
    EXPECT_EQ(window.modal_result(), ModalResult::Cancel);
}

TEST_F(QtToolkitTest, AWindowWithoutAViewIsCancelledInsteadOfHanging) {
    WindowModel unknown;
    // No factory is registered for a plain WindowModel, so show_modal has no view to run and must
    // come back with Cancel instead of waiting.
    toolkit.show_modal(unknown);
    EXPECT_EQ(unknown.modal_result(), ModalResult::Cancel);
}

TEST_F(QtToolkitTest, MinimisingWithoutANotificationAreaKeepsTheWindowReachable) {
    QWidget main_window;
    main_window.show();
    toolkit.set_main_window(&main_window);
    toolkit.tray_set_enabled(true);
    toolkit.minimize_to_tray();
    // The expectation depends on the desktop: with a tray the window is hidden, and without one it
    // stays visible and minimised so the user can still reach it.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(main_window.isVisible());
    } else {
        EXPECT_TRUE(main_window.isVisible());
        EXPECT_TRUE(main_window.isMinimized());
    }
    // In both cases restore_from_tray must leave the window shown and not minimised.
    toolkit.restore_from_tray();
    EXPECT_TRUE(main_window.isVisible());
    EXPECT_FALSE(main_window.isMinimized());
}

TEST_F(QtToolkitTest, BalloonsWaitForTheTrayAndAreNotLostWithoutANotificationArea) {
    // No notification service either (a bus that is not connected): the small window.
    toolkit.set_notifications(DesktopNotifications(QDBusConnection(QStringLiteral("no bus"))));
    // Finds the visible top-level widget named "balloon" and returns it as a QMessageBox, or null
    // if there is none.
    auto shown_balloon = [] {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "balloon" && widget->isVisible()) {
                return qobject_cast<QMessageBox*>(widget);
            }
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    // This first balloon comes before the tray is enabled, and the check below expects it to show
    // nothing.
    toolkit.tray_balloon(u"过期提醒", u"您的帐户剩余天数为2天，请及时充值",
                         MessageIcon::Information, 10000);
    EXPECT_EQ(shown_balloon(), nullptr);  // no tray icon yet: nothing to show it at

    toolkit.tray_set_enabled(true);
    // Captions are set before the second balloon so that its Ok button's text can be checked.
    toolkit.button_caption = [](MessageAnswer button) { return text(button_texts::of(button).zh); };
    toolkit.tray_balloon(u"过期提醒", u"您的帐户剩余天数为2天，请及时充值",
                         MessageIcon::Information, 10000);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // With a real notification area the balloon goes to the tray, which leaves no window to
        // inspect.
        GTEST_SKIP() << "this desktop has a notification area";
    }
    auto* notice = shown_balloon();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), QString::fromUtf8("过期提醒"));
    EXPECT_EQ(notice->text(), QString::fromUtf8("您的帐户剩余天数为2天，请及时充值"));
    // The fallback notice must not block the caller: it is shown non-modal, and the test closes it
    // itself.
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
    notice->close();
}

// Builds views of OkWindow and counts them.
struct CountingViews {
    // set_prepare_after_ms(0) makes a preparation due as soon as the event loop runs, so
    // run_pending_events is enough to trigger it.
    CountingViews() {
        views.add<OkWindow>([this](OkWindow& m) {
            // built and last let a test tell whether show reused the prepared view or built
            // another one.
            ++built;
            auto view = std::make_unique<OkWindowView>(m);
            last = view.get();
            return view;
        });
        toolkit.set_prepare_after_ms(0);
    }
    ViewRegistry views;
    QtToolkit toolkit{views};
    int built = 0;
    QWidget* last = nullptr;
};

// The preparation tests rely on these five passes to run any preparation that was queued with zero
// delay.
void run_pending_events() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST(QtToolkitPrepare, APreparedWindowIsBuiltHiddenAndItsShowUsesThatView) {
    CountingViews v;
    OkWindow window;
    v.toolkit.prepare(window);
    EXPECT_EQ(v.built, 0);  // not during the call: later, when the thread is free
    run_pending_events();
    ASSERT_EQ(v.built, 1);
    ASSERT_NE(v.last, nullptr);
    EXPECT_FALSE(v.last->isVisible());
    EXPECT_FALSE(window.visible());
    QWidget* prepared = v.last;
    // show must reuse the hidden view that the preparation made, so built stays 1 and last is
    // unchanged.
    v.toolkit.show(window);
    EXPECT_EQ(v.built, 1);
    EXPECT_EQ(v.last, prepared);
    EXPECT_TRUE(prepared->isVisible());
    EXPECT_TRUE(window.visible());
    v.toolkit.release_windows();
}

TEST(QtToolkitPrepare, AShowOrAReleaseBeforeThePreparationLeavesItNothingToDo) {
    // Runs both orders: show before the preparation runs, and release before it runs.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown first" : "released first");
        CountingViews v;
        {
            OkWindow window;
            v.toolkit.prepare(window);
            if (shown) {
                v.toolkit.show(window);
            }
            v.toolkit.release_windows();
        }
        // The model is gone: a preparation that still ran would build a view of freed memory.
        run_pending_events();
        // When the window was shown first, its one view comes from show and the preparation adds
        // none; when it was released first, nothing is built at all.
        EXPECT_EQ(v.built, shown ? 1 : 0);
    }
}

// The main window is prepared while the login window comes up: however slow the machine, the
// login window paints before the main window is built.
TEST(QtToolkitPrepare, AModalWindowShownMeanwhilePaintsBeforeThePreparedWindowIsBuilt) {
    CountingViews v;
    OkWindow prepared;
    OkWindow modal;
    QStringList order;
    // Logs only the first paint of the widget named "modal view", so each entry appears at most
    // once.
    struct PaintLog : QObject {
        QStringList& order;
        explicit PaintLog(QStringList& o) : order(o) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->objectName() == "modal view" &&
                !order.contains("modal painted")) {
                order << "modal painted";
            }
            return QObject::eventFilter(watched, event);
        }
    } paint_log{order};
    // Installed on the application, the filter sees the paint events of every widget.
    qApp->installEventFilter(&paint_log);
    v.views.add<OkWindow>([&](OkWindow& m) {
        auto view = std::make_unique<OkWindowView>(m);
        if (&m == &modal) {
            view->setObjectName("modal view");
        } else {
            order << "prepared built";
        }
        return view;
    });
    // Due at once: without waiting for the paint, the preparation would run first.
    v.toolkit.prepare(prepared);
    when_modal([&] {
        // qWaitFor pumps events inside the modal loop until the preparation has run, for up to ten
        // seconds, and only then ends the modal run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return order.contains("prepared built"); }, 10000));
        modal.set_modal_result(ModalResult::Ok);
    });
    v.toolkit.show_modal(modal);
    qApp->removeEventFilter(&paint_log);
    // The order shows that the preparation waited for the modal view's first paint even though it
    // was due at once.
    EXPECT_EQ(order, (QStringList{"modal painted", "prepared built"}));
    v.toolkit.release_windows();
}

TEST_F(QtToolkitTest, ClipboardTakesTheText) {
    // Non-ASCII text must reach the system clipboard unchanged.
    toolkit.set_clipboard_text(u"香港-01");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("香港-01"));
}

}  // namespace
}  // namespace qor::qt
