// The whole login road against the real back end on loopback: the window models over the real
// HTTP transport and the GBK codec, the demo data, then the first show filling the line tree.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "backend_fixture.h"
#include "catalogue/line_browser.h"
#include "catalogue/line_catalogue.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/transforms.h"

namespace qor::test {
namespace {

// Each test gets its own back end, which is a fixture member started during construction. The
// Application is built only in start(), so a remembered selection can be written into the
// simulated store first.
class LoginIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.ready()) << backend.error(); }

    // The area and line the previous run left behind, as indexes in the machine-wide key.
    void remember_selection(const char16_t* area_index, const char16_t* line_index) {
        // Indexes are stored as text; for example, "1" picks the second area.
        store.create_key(RootKey::LocalMachine, kSelectionKey);
        store.write(RootKey::LocalMachine, kSelectionKey, kAreaValue, text(area_index));
        store.write(RootKey::LocalMachine, kSelectionKey, u"IPCombobox2", text(line_index));
    }

    bool start(const char16_t* user, const char16_t* password) {
        // The lambda keeps the two pointers. The tests pass string literals, which live for the
        // whole program.
        toolkit.on_modal = [user, password](WindowModel& window) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&window)) {
                login->edt_user.user_edit(user);
                login->edt_pass.user_edit(password);
                login->btn_login.click();
            }
        };
        // The deployment from the fixture points every client host at the loopback back end.
        app = std::make_unique<Application>(
            simulated_platform(host, loop, toolkit, HttpServices{transport, codec},
                               backend.deployment(), traditional),
            u"/nonexistent/");
        return app->start();
    }

    std::vector<text> tree_names() const {
        std::vector<text> names;
        for (const auto& node : app->frmmain()->vt1.nodes()) {
            names.push_back(text(app->frmmain()->vt1.name(node)));
        }
        return names;
    }

    // Members are built in this order and destroyed in reverse, so app goes first and backend
    // last.
    BackendProcess backend;
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    sim::RecordingToolkit& toolkit = host.toolkit;
    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec codec;
    sim::MemoryStore& store = host.store;
    TraditionalTable traditional;
    std::unique_ptr<Application> app;
};

TEST_F(LoginIntegrationTest, DemoLoginFillsTheTreeForTheRememberedArea) {
    // Area index 1 with the four sections below is 电信线路, and line index 2 is the third entry in
    // its tree, 广东电信.
    remember_selection(u"1", u"2");
    ASSERT_TRUE(start(u"demo", u"demo123"));
    const auto& session = app->session;
    EXPECT_TRUE(session.logged_in);
    EXPECT_EQ(session.account_host, from_utf8(backend.host()));
    EXPECT_EQ(session.bypass_ip, u"127.0.0.1");
    EXPECT_EQ(session.line_catalogue.sections(),
              (std::vector<text>{u"中转加速", u"电信线路", u"网通线路", u"海外线路"}));

    // The first show runs on the virtual loop. Advancing it fills the area box, the line tree and
    // the browser page.
    loop.advance(1000);  // first show
    auto& main = *app->frmmain();
    EXPECT_EQ(app->mainshow_pending, u"1");
    EXPECT_EQ(main.AreaTxt2.value(), u"电信线路");
    EXPECT_EQ(tree_names(), (std::vector<text>{u"江苏电信", u"浙江电信", u"广东电信"}));
    // Addresses arrive scrambled; the client and the back end agree on the parameters.
    EXPECT_EQ(line_address(main.vt1.record(main.vt1.nodes()[0]), backend.deployment().scramble),
              u"127.0.0.21");
    EXPECT_EQ(main.IPAddrTxt.value(), u"广东电信");
    EXPECT_EQ(main.web1.url(), from_utf8("http://" + backend.host() + "/qorclient66/maintop.htm"));
    EXPECT_FALSE(session.link_digest1.empty());
    EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(LoginIntegrationTest, DemoLoginOffersTheProvidersRouteSetAfterTheShippedOne) {
    ASSERT_TRUE(start(u"demo", u"demo123"));
    auto& main = *app->frmmain();
    // The test expects the two shipped route sets first and the back end's demo set third.
    EXPECT_EQ(main.routetype.items(), (std::vector<text>{u"全局加速", u"局域网直连", u"演示直连"}));
    main.com_game.user_select(1);
    EXPECT_EQ(app->routerlist[2].destionation, u"203.0.113.0");
    EXPECT_EQ(app->routerlist[2].mask, u"255.255.255.0");
    EXPECT_TRUE(toolkit.messages.empty());
}

// A refused password makes start() return false and the application exit, with no line list held.
TEST_F(LoginIntegrationTest, WrongPasswordEndsTheProcessWithoutALineList) {
    EXPECT_FALSE(start(u"demo", u"wrong-password"));
    EXPECT_TRUE(app->exited());
    EXPECT_FALSE(app->session.logged_in);
    EXPECT_TRUE(app->session.line_catalogue.empty());
}

}  // namespace
}  // namespace qor::test
