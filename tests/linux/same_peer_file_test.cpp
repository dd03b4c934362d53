// The client's connect and the test mode's dial build their entry in one place, so for the same
// line and options the pppd layer writes byte for byte the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/application.h"
#include "app/composition_root.h"
#include "app/frmmain.h"
#include "catalogue/line_catalogue.h"
#include "dial_session.h"
#include "hostnet/l2tp_preparation.h"
#include "platform/http.h"
#include "platform/linux/pppd/pppd_dialup.h"
#include "programs/common/simulated_platform.h"
#include "sim/memory_routing_table.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/transforms.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// The entry's files as the layer wrote them, without the per-dial log and process id.
std::map<std::string, std::string> entry_files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        const auto name = item.path().filename().string();
        const auto ext = item.path().extension().string();
        if (!item.is_regular_file() || ext == ".log" || ext == ".pid") {
            continue;
        }
        std::ifstream in(item.path(), std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        files[name] = body.str();
    }
    return files;
}

// The lines here carry the account's own credentials: nothing is asked of a back end.
class NoBackEnd : public HttpTransport {
public:
    std::optional<std::string> get(const std::string&, const HttpOptions&) override {
        return std::nullopt;
    }
    std::string post_form(const std::string&, const std::string&, const HttpOptions&) override {
        throw HttpError("no back end in this test");
    }
};

struct SamePeerFileTest : ::testing::Test {
    void SetUp() override {
        char pattern[] = "/tmp/qor-same-peer-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        root = pattern;
        settings.phonebook_dir = (root / "peers").string();
        settings.pppd_program = QOR_FAKE_PPPD;
        settings.xl2tpd_program = QOR_FAKE_PPPD;
        settings.net_class_dir = (root / "sys").string();
        settings.ppp_device = "/dev/null";
        settings.require_root = false;
        fs::create_directories(root / "sys");
        ::setenv("QOR_FAKE_PPPD_SCENARIO", "exit 1 after 2000", 1);
        pppd = std::make_unique<linux_impl::PppdDialup>(loop, settings, routes);
    }
    void TearDown() override {
        pppd.reset();
        ::unsetenv("QOR_FAKE_PPPD_SCENARIO");
        fs::remove_all(root);
    }

    fs::path root;
    sim::VirtualEventLoop loop;
    linux_impl::PppdSettings settings;
    sim::MemoryRoutingTable routes;
    std::unique_ptr<linux_impl::PppdDialup> pppd;
    NoBackEnd no_back_end;
};

TEST_F(SamePeerFileTest, ClientConnectAndTestModeDialWriteTheSameFiles) {
    struct Case {
        const char* name;
        bool l2tp;
        bool strong;
    } cases[] = {
        {"pptp strong", false, true}, {"pptp optional", false, false}, {"l2tp", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client: a line with the account's own credentials, connected from the window.
        sim::SimHost host(loop);
        host.store.create_key(RootKey::LocalMachine, kRasManParametersKey);
        host.store.write(RootKey::LocalMachine, kRasManParametersKey, u"ProhibitIpSec",
                         StoreValue{std::uint32_t{1}});
        const Deployment deployment = default_deployment();
        TraditionalTable traditional;
        Application app(
            simulated_platform(host, loop, host.toolkit, HttpServices{no_back_end, host.codec},
                               deployment, traditional, pppd.get()),
            u"/nonexistent/");
        app.session.user_name = u"alice";
        app.session.user_pass = u"s3cret pass";
        app.session.line_catalogue = LineList(
            u"[Asia]\r\nhk1=" + scramble3(u"10.0.0.1", deployment.scramble) + u",95%,1,1\r\n");
        Tfrmmain w(app);
        compose_main_window(app, w);
        w.AreaTxt2.set_items({u"Asia"});
        w.AreaTxt2.set_item_index(0);
        w.IPAddrTxt.set_items({u"hk1"});
        w.IPAddrTxt.set_item_index(0);
        w.sCheckBox1.set_checked(c.strong);
        (c.l2tp ? w.rb_lp2p : w.rb_pptp).set_checked(true);
        w.btn_conn.click();
        const std::string entry = to_utf8(app.connection.entry_name);
        ASSERT_FALSE(entry.empty()) << to_utf8(w.statuslabel.caption());
        const auto client_files = entry_files(settings.phonebook_dir);
        w.btn_disconn.click();

        // The test mode's dial of the same line under the same entry name.
        test_mode::DialOptions options;
        options.l2tp = c.l2tp;
        options.strong_encryption = c.strong;
        options.server = "10.0.0.1";
        options.user = "alice";
        options.password = "s3cret pass";
        options.entry_name = entry;
        std::ostringstream out;
        test_mode::DialSession session(loop, *pppd, options, out);
        ASSERT_TRUE(session.start()) << out.str();
        const auto test_mode_files = entry_files(settings.phonebook_dir);
        session.finish();

        EXPECT_GE(client_files.size(), 2u);  // at least the peer and the secret file
        EXPECT_EQ(client_files, test_mode_files);
    }
}

}  // namespace
}  // namespace qor
