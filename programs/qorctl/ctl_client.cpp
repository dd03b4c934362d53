#include "ctl_client.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/frmlogin.h"
#include "app/frmlogin_texts.h"
#include "app/frmmain.h"
#include "exit_codes.h"
#include "platform/settings_store.h"

namespace qor::ctl {

namespace {

std::string in_dir(const std::string& dir, const char* file) {
    return (std::filesystem::path(dir) / file).string();
}

// As in the desktop client: a user dials through the privileged helper, root in this process,
// and the simulated dial-up leaves the host alone. Only connect starts the dial-up service: the
// pppd layer's start clears the phonebook folder of a killed client's leftovers, which would
// end the pppd of a connection another process (the desktop client, a running connect) holds.
// The other commands never dial.
linux_impl::HostPlatformOptions host_options(const CtlOptions& o) {
    linux_impl::HostPlatformOptions h;
    h.dialup = o.dialup;
    h.running_as_root = ::geteuid() == 0;
    h.dials = o.command == Command::Connect;
    h.dialup_settings.sim_scenario_file = o.scenario_file;
    return h;
}

int lang_index(const std::string& lang) {
    return lang == "en" ? 1 : lang == "tw" ? 2 : 0;
}

linux_impl::BrowserFolders browser_folders(const CtlOptions& o) {
    if (o.config_dir.empty()) {
        return linux_impl::BrowserFolders::client_profile();
    }
    return {in_dir(o.config_dir, "webview/cookies"), in_dir(o.config_dir, "webview/cache")};
}

}  // namespace

CtlClient::CtlClient(const CtlOptions& options, const Deployment& deployment)
    : options_(options),
      deployment_(deployment),
      host_(loop_, host_options(options)),
      store_(options.config_dir.empty() ? linux_impl::SqliteStore::default_user_path()
                                        : in_dir(options.config_dir, "settings.db"),
             options.system_dir.empty() ? linux_impl::SqliteStore::default_machine_path()
                                        : in_dir(options.system_dir, "machine.db")),
      secrets_(linux_impl::make_session_secrets(options.config_dir)),
      browser_data_(browser_folders(options)),
      icmp_(loop_) {
    if (!options.backend.empty()) {
        const text host = from_utf8(options.backend);
        deployment_.discovery_host = host;
        deployment_.discovery_host_fallback = host;
        deployment_.account_host_fallback = host;
    }
    traditional_.load_opencc_file(TraditionalTable::default_path());
    if (options.command == Command::Connect) {
        // What the desktop client's start does to the host: put back what a killed run left
        // changed, offer L2TP where the host dials it.
        for (const std::string& failure : host_.prepare(store_)) {
            std::cerr << "qorctl: " << failure << "\n";
        }
    }
    app_ = std::make_unique<Application>(
        host_.platform({toolkit_, HttpServices{transport_, codec_}, store_, *secrets_, deployment_,
                        traditional_, browser_data_, hotkeys_, icmp_}),
        u"/nonexistent/");
}

CtlClient::~CtlClient() = default;

Tfrmmain& CtlClient::window() {
    return *app_->frmmain();
}

int CtlClient::start(const std::optional<std::string>& password, bool remember) {
    // A language chosen for one run is not remembered, except by the login that asks to
    // remember: the login window writes the language it used.
    std::optional<StoreValue> saved_lang;
    try {
        saved_lang = store_.read(RootKey::CurrentUser, kLoginKey, u"savelang");
    } catch (const std::exception&) {
    }
    bool tried = false;
    toolkit_.on_modal = [&](WindowModel& w) {
        auto* login = dynamic_cast<Tfrmlogin*>(&w);
        if (login == nullptr || tried) {
            return;
        }
        tried = true;
        if (!options_.lang.empty()) {
            login->lang.set_item_index(lang_index(options_.lang));
            login->langChange();
        }
        const text user = from_utf8(options_.user);
        // A remembered password belongs to the remembered user only.
        if (!user.empty() && user != login->edt_user.value() && !password) {
            login->edt_pass.set_text({});
        }
        if (!user.empty()) {
            login->edt_user.user_edit(user);
        }
        if (password) {
            login->edt_pass.user_edit(from_utf8(*password));
        }
        if (remember) {
            login->chkpass.set_checked(true);
        }
        if (login->edt_user.value().empty() || login->edt_pass.value().empty()) {
            no_login_ = true;
            login->btn_exitClick();
            return;
        }
        login->btn_login.click();
    };
    const bool started = app_->start();
    toolkit_.on_modal = nullptr;
    if (!remember && !options_.lang.empty()) {
        try {
            if (saved_lang) {
                store_.write(RootKey::CurrentUser, kLoginKey, u"savelang", *saved_lang);
            } else {
                store_.delete_value(RootKey::CurrentUser, kLoginKey, u"savelang");
            }
        } catch (const std::exception&) {
        }
    }
    if (!started || !app_->session.logged_in) {
        return classify_login_failure();
    }
    // The main window's first show restores the remembered area and line and lists them.
    loop_.run_until([&] { return app_->mainshow_pending == u"1"; });
    return loop_.terminating() ? kFailed : kOk;
}

int CtlClient::classify_login_failure() const {
    if (no_login_) {
        std::cerr << "qorctl: no password given and none remembered; log in first: "
                     "qorctl login --user NAME --password-stdin\n";
        return kNoLogin;
    }
    namespace t = frmlogin_texts;
    for (const auto& shown : toolkit_.messages) {
        for (const TextPair* refusal : {&t::kWrongPassword, &t::kExpired, &t::kUsedUp}) {
            if (shown.message == app_->pick(*refusal)) {
                return kLoginRefused;
            }
        }
        if (shown.message == app_->pick(t::kServerBusy)) {
            return kBackendDown;
        }
    }
    return kFailed;
}

}  // namespace qor::ctl
