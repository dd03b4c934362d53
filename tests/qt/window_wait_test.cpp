// A window waiting for the back end keeps painting and can be closed: against a server that
// accepts and never answers, the login window repaints during its wait, drops what is typed,
// and closing it ends the wait and the exchange at once.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <future>

#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "gui/frmlogin_view.h"
#include "gui/qt_toolkit.h"
#include "gui/window_wait_http.h"
#include "platform/linux/curl_http.h"
#include "platform/qt/qt_event_loop.h"
#include "qt_test_environment.h"
#include "view_test_app.h"

namespace qor::qt {
namespace {

using Clock = std::chrono::steady_clock;

// Listens on a loopback port and never accepts: the kernel completes each connection, the
// request sits unread and no reply ever comes.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback socket";
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::u16string host() const { return u"127.0.0.1:" + to_text(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct LoginAgainstSilentServer {
    SilentServer server;
    testing::ViewTestApp fixture;
    QtEventLoop qt_loop;
    ViewRegistry views;
    QtToolkit qt_toolkit{views};
    linux_impl::CurlHttp curl;
    std::unique_ptr<WindowWaitHttp> window_http =
        std::make_unique<WindowWaitHttp>(curl, qt_loop, qt_toolkit);
    Deployment deployment = [this] {
        Deployment d = default_deployment();
        d.discovery_host = server.host();
        d.discovery_host_fallback = server.host();
        return d;
    }();
    Application app{simulated_platform(fixture.host, fixture.loop, fixture.toolkit,
                                       HttpServices{*window_http, fixture.codec}, deployment,
                                       fixture.traditional),
                    u"/nonexistent/"};
    Tfrmmain frmmain{app};
    Tfrmlogin login{app, frmmain};
    QPointer<FrmloginView> view;

    LoginAgainstSilentServer() {
        views.add<Tfrmlogin>([this](Tfrmlogin& m) {
            auto v = std::make_unique<FrmloginView>(m, nullptr);
            view = v.get();
            return v;
        });
        window_http->busy_line = [] { return text(u"waiting"); };
        login.edt_user.set_text(u"demo");
        login.edt_pass.set_text(u"secret");
    }
};

TEST(WindowWaitTest, LoginWindowPaintsDropsInputAndClosesAtOnceWhileTheServerIsSilent) {
    LoginAgainstSilentServer t;
    int paints = 0;
    int paints_when_closed = -1;
    bool typed_during_wait = false;
    Clock::time_point closed_at{};
    Clock::duration wait_after_close{};

    // Counts the window's paints; a timer asks for one every 20 ms.
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++count;
            }
            return false;
        }
    } counter{paints};
    QTimer repaint;
    repaint.setInterval(20);
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        if (!t.view) {
            return;
        }
        t.view->installEventFilter(&counter);
        t.view->update();
        if (paints >= 5 && paints_when_closed < 0) {
            auto* user = t.view->findChild<QLineEdit*>("edt_user");
            QTest::keyClicks(user, "x");
            typed_during_wait = user->text() != QString("demo");
            paints_when_closed = paints;
            closed_at = Clock::now();
            t.view->close();
        }
    });

    testing::when_modal([&] {
        repaint.start();
        t.login.btn_login.click();
        wait_after_close = Clock::now() - closed_at;
        repaint.stop();
    });
    t.qt_toolkit.show_modal(t.login);

    EXPECT_GE(paints_when_closed, 5) << "the window did not paint during the wait";
    EXPECT_FALSE(typed_during_wait);
    EXPECT_TRUE(t.login.closed());
    EXPECT_LT(wait_after_close, std::chrono::seconds(1));
    // Closing is the user's answer: no "server busy" box follows it.
    EXPECT_TRUE(t.fixture.toolkit.messages.empty());
    EXPECT_FALSE(t.app.session.logged_in);

    // The exchange ended too: its thread is gone within a second.
    const auto teardown_start = Clock::now();
    t.window_http.reset();
    EXPECT_LT(Clock::now() - teardown_start, std::chrono::seconds(2));
}

TEST(WindowWaitTest, ClosingTheWindowWhileTheReplyIsReadEndsTheWaitAndTheReadingFinishesAlone) {
    testing::ViewTestApp fixture;
    QtEventLoop qt_loop;
    ViewRegistry views;
    QtToolkit qt_toolkit{views};
    testing::ScriptedTransport inner;
    inner.pages["/list"] = "[a]\r\nb=c\r\n";
    auto window_http = std::make_unique<WindowWaitHttp>(inner, qt_loop, qt_toolkit);
    Tfrmmain frmmain{fixture.app};
    Tfrmlogin login{fixture.app, frmmain};
    views.add<Tfrmlogin>([](Tfrmlogin& m) { return std::make_unique<FrmloginView>(m, nullptr); });

    // What the reading owns: it outlives the wait that gave up on it.
    struct Reading {
        std::atomic<bool> started{false};
        std::promise<void> may_finish;
        std::atomic<std::size_t> bytes_read{0};
    };
    auto reading = std::make_shared<Reading>();
    std::shared_future<void> finish = reading->may_finish.get_future().share();
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (reading->started) {
            login.btn_exitClick();
        }
    });
    bool answered = true;
    std::size_t read_when_the_wait_ended = 0;
    testing::when_modal([&] {
        closer.start();
        answered = window_http->get_into("http://127.0.0.1:9/list", {},
                                         [reading, finish](std::string&& body) {
                                             reading->started = true;
                                             finish.wait();
                                             reading->bytes_read = body.size();
                                         });
        closer.stop();
        read_when_the_wait_ended = reading->bytes_read;
        reading->may_finish.set_value();
    });
    qt_toolkit.show_modal(login);

    EXPECT_FALSE(answered);
    EXPECT_TRUE(login.closed());
    EXPECT_EQ(read_when_the_wait_ended, 0u);
    // The reading ran to its end on the worker, which the transport's end waits for.
    window_http.reset();
    EXPECT_EQ(reading->bytes_read, 10u);
}

}  // namespace
}  // namespace qor::qt
