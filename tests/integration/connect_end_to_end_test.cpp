// Login against a real qor-backend on loopback, then connect a line whose credentials the back
// end hands out, through the simulated dial-up service, and disconnect again.

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "backend_fixture.h"
#include "connection/connection_controller.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor {
namespace {

TEST(ConnectEndToEnd, HandedOutCredentialsLineConnectsAndDisconnects) {
    test::BackendProcess backend;
    ASSERT_TRUE(backend.ready()) << backend.error();
    ASSERT_EQ(backend.admin({"line", "add", "--area", "中转加速", "--name", "handout-line",
                             "--server", "127.0.0.77", "--type", "2", "--info", "handout",
                             "--dial-user", "line-user", "--dial-pass", "line-pass"}),
              0);
    const Deployment& deployment = backend.deployment();
    sim::VirtualEventLoop loop;
    sim::SimHost host(loop);
    linux_impl::CurlHttp http;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    Application app(simulated_platform(host, loop, host.toolkit, HttpServices{http, codec},
                                       deployment, traditional),
                    u"/nonexistent/");
    sim::ServerScript script;
    script.expected_user = u"line-user";
    script.expected_password = u"line-pass";
    host.dialup.set_script(u"127.0.0.77", script);
    // Each modal login window is filled with the demo account and submitted, so app.start() runs
    // through login without any user input.
    host.toolkit.on_modal = [](WindowModel& w) {
        if (auto* login = dynamic_cast<Tfrmlogin*>(&w)) {
            login->edt_user.user_edit(u"demo");
            login->edt_pass.user_edit(u"demo123");
            login->btn_login.click();
        }
    };
    ASSERT_TRUE(app.start());
    // Time moves only on the virtual loop, so the first show and the dial below run without real
    // waiting.
    loop.advance(1000);  // first show: digests of the connection

    Tfrmmain& w = *app.frmmain();

    w.AreaTxt2.user_select(w.AreaTxt2.index_of(u"中转加速"));
    w.IPAddrTxt.set_item_index(w.IPAddrTxt.index_of(u"handout-line"));
    ASSERT_EQ(w.IPAddrTxt.value(), u"handout-line");
    w.btn_conn.click();
    loop.advance(2000);
    EXPECT_TRUE(app.connection.vpn_connected) << to_utf8(w.statuslabel.caption());
    // own_credentials is false because the line was dialled with the back end's credentials, not
    // the account's.
    EXPECT_FALSE(app.connection.own_credentials);
    EXPECT_TRUE(w.statuscheck.enabled());
    EXPECT_TRUE(w.datecheck.enabled());
    EXPECT_TRUE(w.rast12.enabled());
    EXPECT_EQ(host.dialup.GetConnection().size(), 1u);

    w.btn_disconn.click();
    EXPECT_FALSE(app.connection.vpn_connected);
    EXPECT_TRUE(w.btn_conn.enabled());
    EXPECT_FALSE(w.statuscheck.enabled());
    EXPECT_TRUE(host.dialup.GetConnection().empty());
    // After the disconnect, the dial-up entry count is also checked, not only the list of live
    // connections.
    EXPECT_EQ(host.dialup.entry_count(), 0u);
    EXPECT_EQ(host.dialup.ValidateName(app.connection.entry_name), 0);
}

}  // namespace
}  // namespace qor
