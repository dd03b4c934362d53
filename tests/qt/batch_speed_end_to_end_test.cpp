// The batch button of the real main window view, offscreen, against a real qor-backend whose
// demo lines all point at loopback addresses: the real ICMP socket measures every line, each
// delay cell fills and the tree ends sorted by delay. Every wait gives up after 20 s in all.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeView>
#include <memory>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "backend_fixture.h"
#include "catalogue/batch_speed_test.h"
#include "catalogue/line_catalogue.h"
#include "gui/frmmain_view.h"
#include "gui/qt_toolkit.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/wait_pumping.h"
#include "qt_test_environment.h"
#include "sim/sim_host.h"
#include "wire/transforms.h"

namespace qor::qt {
namespace {

class BatchSpeedEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.ready()) << backend.error();
        clock.start();
    }
    ~BatchSpeedEndToEndTest() override {
        view.reset();
        qt_toolkit.release_windows();
    }

    bool start_logged_in() {
        host.toolkit.on_modal = [](WindowModel& window) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&window)) {
                login->edt_user.user_edit(u"demo");
                login->edt_pass.user_edit(u"demo123");
                login->btn_login.click();
            }
        };
        app = std::make_unique<Application>(
            Platform{loop, host.toolkit, HttpServices{transport, codec}, host.store, host.secrets,
                     backend.deployment(), traditional, host.routing, host.dns_servers,
                     host.browser_data, host.dialup, host.hotkeys, host.processes, host.services,
                     icmp, host.identity, host.host_journal, host.tunnel_dns, host.ipv6_guard},
            u"/nonexistent/");
        return app->start();
    }

    // Pumps the real event loop until `done` holds; false once the test's 20 s are spent.
    bool pump_until(const std::function<bool()>& done) {
        while (!done()) {
            if (clock.elapsed() > kLimitMs) {
                return false;
            }
            wait_pumping(loop, 20);
        }
        return true;
    }

    static constexpr qint64 kLimitMs = 20000;
    test::BackendProcess backend;
    QElapsedTimer clock;
    QtEventLoop loop;
    sim::SimHost host{loop};
    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    linux_impl::IcmpEchoSocket icmp{loop};
    ViewRegistry views;
    QtToolkit qt_toolkit{views};
    std::unique_ptr<Application> app;
    std::unique_ptr<FrmmainView> view;
};

TEST_F(BatchSpeedEndToEndTest, BatchButtonFillsEveryDelayCellAndSortsTheTree) {
    if (!icmp.unavailable_reason().empty()) {
        GTEST_SKIP() << icmp.unavailable_reason();
    }
    ASSERT_TRUE(start_logged_in());
    Tfrmmain& main = *app->frmmain();
    view = std::make_unique<FrmmainView>(main, qt_toolkit, nullptr);
    view->show();
    // The first show lists the chosen area's lines.
    ASSERT_TRUE(pump_until([&] { return main.vt1.size() >= 3; }));
    const std::size_t lines = main.vt1.size();
    for (const auto& node : main.vt1.nodes()) {
        const auto address =
            to_utf8(line_address(main.vt1.record(node), backend.deployment().scramble));
        ASSERT_EQ(address.rfind("127.", 0), 0u) << address;
    }

    auto* button = view->findChild<QPushButton*>("btn_speed");
    auto* tree = view->findChild<QTreeView*>("vt1");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(tree, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QString::fromUtf8("暂停测速"));

    // Every line answered, and a pass has ended (which re-sorts the tree).
    const BatchSpeedTest& speed_test = *main.subsystems.speed_test;
    const bool measured = pump_until([&] {
        if (speed_test.pass() < 2) {
            return false;
        }
        for (const auto& node : main.vt1.nodes()) {
            if (main.vt1.delay(node) == u"NA") {
                return false;
            }
        }
        return true;
    });
    ASSERT_TRUE(measured) << "pass " << speed_test.pass();
    QCoreApplication::processEvents();

    // The view shows what the tree holds: a figure in every delay cell, fastest first.
    QAbstractItemModel* model = tree->model();
    ASSERT_EQ(static_cast<std::size_t>(model->rowCount()), lines);
    long previous = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString delay = model->index(row, 1).data().toString();
        bool number = false;
        const long ms = delay.toLong(&number);
        ASSERT_TRUE(number) << "row " << row << ": " << delay.toStdString();
        EXPECT_GE(ms, previous) << "row " << row;
        previous = ms;
        EXPECT_EQ(model->index(row, 0).data().toString().toStdString(),
                  to_utf8(main.vt1.name(main.vt1.nodes()[static_cast<std::size_t>(row)])));
    }
    EXPECT_EQ(main.vt1.sort_column(), 1);
    EXPECT_EQ(main.vt1.sort_direction(), SortDirection::Ascending);

    // Pausing ends the pass loop.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QString::fromUtf8("批量测速"));
    EXPECT_TRUE(pump_until([&] { return !speed_test.pass_running(); }));
}

}  // namespace
}  // namespace qor::qt
