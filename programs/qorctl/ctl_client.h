#pragma once
// The client's core without windows on screen: the same settings store, remembered login,
// back end and dial-up service as the desktop client, driven by one qorctl command. Its start
// runs the client's own login; afterwards the main window's model holds the catalogue and the
// connection, exactly as in the desktop client, so both behave the same by construction.

#include <memory>
#include <optional>
#include <string>

#include "app/application.h"
#include "ctl_options.h"
#include "ctl_toolkit.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/icmp_echo_socket.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "platform/linux/keyring/session_secrets.h"
#include "platform/linux/realtime_event_loop.h"
#include "platform/linux/sqlite_store.h"
#include "platform/linux/webview_browser_data.h"
#include "programs/common/host_platform.h"
#include "sim/sim_hotkey.h"
#include "wire/deployment.h"
#include "wire/transforms.h"

namespace qor {
class Tfrmmain;
}

namespace qor::ctl {

// SIGINT and SIGTERM end the command through the loop (a dial is hung up first); this must
// happen before any other thread starts, so the loop is the client's first member.
class SignalQuitLoop : public linux_impl::RealtimeEventLoop {
public:
    SignalQuitLoop() { quit_on_signals(); }
};

class CtlClient {
public:
    // Throws std::exception when a facility cannot start (the dial-up service).
    CtlClient(const CtlOptions& options, const Deployment& deployment);
    ~CtlClient();
    CtlClient(const CtlClient&) = delete;
    CtlClient& operator=(const CtlClient&) = delete;

    // The login and the main window's first show. `password`: from standard input or a file;
    // without it the remembered password is used. `remember`: keep the login for later runs.
    // Returns kOk or the exit code of the failure (its texts are on standard error).
    int start(const std::optional<std::string>& password, bool remember);

    Application& app() { return *app_; }
    Tfrmmain& window();
    SignalQuitLoop& loop() { return loop_; }
    CtlToolkit& toolkit() { return toolkit_; }
    Dialup& dialup() { return app_->platform.dialup; }

private:
    int classify_login_failure() const;

    SignalQuitLoop loop_;
    CtlOptions options_;
    Deployment deployment_;
    linux_impl::HostPlatform host_;
    linux_impl::CurlHttp transport_;
    linux_impl::IconvCodec codec_;
    linux_impl::SqliteStore store_;
    std::unique_ptr<SecretProtector> secrets_;
    TraditionalTable traditional_;
    CtlToolkit toolkit_;
    // No global hotkey on the command line: the stand-in keeps the preferences' key to itself.
    sim::SimHotkeys hotkeys_;
    linux_impl::WebViewBrowserData browser_data_;
    linux_impl::IcmpEchoSocket icmp_;
    std::unique_ptr<Application> app_;
    bool no_login_ = false;
};

}  // namespace qor::ctl
