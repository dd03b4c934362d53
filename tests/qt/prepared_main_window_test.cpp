// The main window's view is built hidden while the login window waits, so that the login's
// success only has to show it. A login that fails after that leaves it hidden: it is never
// shown, and it goes with the other windows.

#include <gtest/gtest.h>

#include <QEvent>
#include <QPointer>

#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "gui/frmlogin_view.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

// Notes whether a widget was ever shown.
struct ShowWatch : QObject {
    bool shown = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shown = true;
        }
        return false;
    }
};

TEST(PreparedMainWindowTest, AFailedLoginLeavesTheMainWindowBuiltHiddenNeverShownAndReleased) {
    testing::ViewTestApp fixture;
    ViewRegistry views;
    QtToolkit qt_toolkit{views};
    qt_toolkit.set_prepare_after_ms(0);
    Application app{simulated_platform(fixture.host, fixture.loop, qt_toolkit,
                                       HttpServices{fixture.transport, fixture.codec},
                                       fixture.deployment, fixture.traditional),
                    u"/nonexistent/"};
    // The views must go before the windows they draw.
    struct ReleaseViews {
        QtToolkit& toolkit;
        ~ReleaseViews() { toolkit.release_windows(); }
    } release_views{qt_toolkit};

    ShowWatch main_watch;
    QPointer<FrmmainView> main_view;
    int main_views_built = 0;
    Tfrmlogin* login = nullptr;
    views.add<Tfrmlogin>([&](Tfrmlogin& m) {
        login = &m;
        return std::make_unique<FrmloginView>(m, nullptr);
    });
    views.add<Tfrmmain>([&](Tfrmmain& m) {
        ++main_views_built;
        auto view = std::make_unique<FrmmainView>(m, qt_toolkit, nullptr);
        view->installEventFilter(&main_watch);
        main_view = view.get();
        return view;
    });

    bool built_while_login_waits = false;
    testing::when_modal([&] {
        for (int i = 0; i < 20 && main_views_built == 0; ++i) {
            QCoreApplication::processEvents();
        }
        built_while_login_waits = main_views_built == 1 && login != nullptr;
        // The user gives up: the login window closes without a login.
        if (login != nullptr) {
            login->btn_exitClick();
        }
    });
    EXPECT_FALSE(app.start());

    EXPECT_TRUE(built_while_login_waits);
    EXPECT_EQ(main_views_built, 1);
    ASSERT_FALSE(main_view.isNull());
    EXPECT_FALSE(main_watch.shown);
    EXPECT_FALSE(main_view->isVisible());
    EXPECT_FALSE(app.frmmain()->visible());
    EXPECT_TRUE(app.exited());
    EXPECT_FALSE(app.session.logged_in);
    qt_toolkit.release_windows();
    EXPECT_TRUE(main_view.isNull());
}

}  // namespace
}  // namespace qor::qt
