// The login as a hostile back end could answer it: the input holds the discovery reply, the
// account-check reply and the line list, cut at NUL bytes, as GBK bytes. The login window and
// then the main window read them on the simulated platform, exactly as the client does.

#include <string>

#include "app/application.h"
#include "app/frmlogin.h"
#include "fuzz/fuzz_input.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace {

// Discovery and the line list are GETs, the account check a POST; anything else the windows ask
// for fails as an unreachable server does.
class ReplyTransport : public qor::HttpTransport {
public:
    std::string_view discovery;
    std::string_view account_check;
    std::string_view line_list;

    std::optional<std::string> get(const std::string& url, const qor::HttpOptions&) override {
        if (url.find("netcheckqor66") != std::string::npos) {
            return std::string(discovery);
        }
        if (url.find("vpnlistqor66") != std::string::npos) {
            return std::string(line_list);
        }
        return std::nullopt;
    }
    std::string post_form(const std::string& url, const std::string&,
                          const qor::HttpOptions&) override {
        if (url.find("usercheckqor66") != std::string::npos) {
            return std::string(account_check);
        }
        throw qor::HttpError("unreachable");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::linux_impl::IconvCodec codec;
    static const qor::TraditionalTable traditional;
    static const qor::Deployment deployment = [] {
        auto d = qor::default_deployment();
        d.discovery_host = u"disc1";
        d.discovery_host_fallback = u"disc2";
        d.account_host_fallback = u"acct2";
        return d;
    }();
    const auto replies = qor::fuzz::nul_separated(data, size, 3);
    ReplyTransport http;
    http.discovery = replies[0];
    http.account_check = replies[1];
    http.line_list = replies[2];

    qor::sim::VirtualEventLoop loop;
    qor::sim::SimHost host{loop};
    qor::Application app(
        qor::simulated_platform(host, loop, host.toolkit, qor::HttpServices{http, codec},
                                deployment, traditional),
        u"/nonexistent/");
    host.toolkit.on_modal = [](qor::WindowModel& window) {
        if (auto* login = dynamic_cast<qor::Tfrmlogin*>(&window)) {
            login->edt_user.user_edit(u"alice");
            login->edt_pass.user_edit(u"secret");
            login->btn_login.click();
        }
    };
    if (app.start()) {
        // The first show of the main window lists the remembered area of the line list.
        loop.advance(1000);
    }
    return 0;
}
