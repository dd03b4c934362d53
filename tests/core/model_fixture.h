/*
 * Builds a fresh Application per test over the simulated platform. The parts are a virtual event
 * loop whose advance fires timers, a host with a recording toolkit, a memory store and routing
 * table, and TableTransport answering HTTP from maps. Tests fill deployment, the transport's
 * tables and program_dir first, then call make_app or start, because make_app hands these to
 * simulated_platform when it builds the application. start sends each modal window to a driver,
 * the login to the given one and any other window to on_other_modal, and returns whether start-up
 * succeeded. loop.advance(1000) then runs the main window's first show.
 */
#pragma once
// A fresh application over stand-ins: virtual clock, recording toolkit, in-memory store, an HTTP
// transport answering from a table, and a reversible password protector.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmmain.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/transforms.h"

namespace qor::test {

// Replies by address; the query string is ignored when the exact address is not listed. A
// missing address fails as an unreachable server does.
class TableTransport : public HttpTransport {
public:
    std::map<std::string, std::string> gets;
    std::map<std::string, std::string> posts;
    std::vector<std::string> log;  // "GET url" / "POST url"

    // A missing address yields nullopt, as an unreachable server would.
    std::optional<std::string> get(const std::string& url, const HttpOptions&) override {
        log.push_back("GET " + url);
        const auto* reply = find(gets, url);
        return reply ? std::optional<std::string>(*reply) : std::nullopt;
    }
    // A missing address throws HttpError. The body is logged after the URL, so sent can match on
    // form fields.
    std::string post_form(const std::string& url, const std::string& body,
                          const HttpOptions&) override {
        log.push_back("POST " + url + " " + body);
        const auto* reply = find(posts, url);
        if (reply == nullptr) {
            throw HttpError("time-out");
        }
        return *reply;
    }
    // True if any logged request begins with prefix; rfind from position 0 tests only the start.
    bool sent(const std::string& prefix) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

private:
    static const std::string* find(const std::map<std::string, std::string>& table,
                                   const std::string& url) {
        auto it = table.find(url);
        if (it == table.end()) {
            it = table.find(url.substr(0, url.find('?')));
        }
        return it == table.end() ? nullptr : &it->second;
    }
};

inline const char* kDiscoveryPrimary = "http://disc1/sysadmin/useradmin/netcheckqor66.php";
inline const char* kDiscoveryFallback = "http://disc2/sysadmin/useradmin/netcheckqor66.php";
inline std::string account_check_url(const std::string& host) {
    return "http://" + host + "/sysadmin/useradmin/usercheckqor66.php";
}
inline std::string line_list_url(const std::string& host) {
    return "http://" + host + "/sysadmin/useradmin/vpnlistqor66.php";
}

class ModelTest : public ::testing::Test {
protected:
    // Names the discovery, fallback and banner hosts the tests expect. Each add pairs a simplified
    // character with its traditional form for texts under test.
    ModelTest() {
        deployment.discovery_host = u"disc1";
        deployment.discovery_host_fallback = u"disc2";
        deployment.account_host_fallback = u"acct2";
        deployment.banner_host = u"banner";
        traditional.add(u'简', u'簡');
        traditional.add(u'连', u'連');
        traditional.add(u'栎', u'櫟');
        traditional.add(u'桥', u'橋');
        traditional.add(u'线', u'線');
        traditional.add(u'闭', u'閉');
        traditional.add(u'时', u'時');
        traditional.add(u'间', u'間');
        traditional.add(u'为', u'為');
        traditional.add(u'关', u'關');
        traditional.add(u'请', u'請');
        traditional.add(u'测', u'測');
        traditional.add(u'户', u'戶');
        traditional.add(u'节', u'節');
    }

    // A list reply with two areas; addresses are scrambled as the back end sends them.
    std::string line_list() const {
        // Each address passes through scramble3 with the deployment's key, so the client's
        // unscrambling yields the plain 10.0.x.y.
        const auto s = [&](const char* ip) {
            return to_utf8(scramble3(from_utf8(ip), deployment.scramble));
        };
        // [亚洲] holds hk1, hk2 and sg1 and [Europe] holds de1 and de2; lines end in CRLF.
        return "[亚洲]\r\nhk1=" + s("10.0.0.1") + ",95%,1,1\r\nhk2=" + s("10.0.0.2") +
               ",80%,0,3\r\nsg1=" + s("10.0.0.3") + ",70%,1,1\r\n[Europe]\r\nde1=" + s("10.0.1.1") +
               ",60%,1,5\r\nde2=" + s("10.0.1.2") + ",50%,0,1\r\n";
    }

    // A back end that accepts alice / secret.
    void serve_happy_back_end(const std::string& version = "6.6-1") {
        // The reply's third field names acct1 as the account host, which the check and list URLs
        // below use. The check reply's text reappears in the tray balloon.
        http.gets[kDiscoveryPrimary] =
            "1.2.3.4-5.6.7.8|" + version + "|acct1|(http://dl/new.exe)|2";
        http.posts[account_check_url("acct1")] = "剩余30天";
        http.gets[line_list_url("acct1")] = line_list();
    }

    // Replaces any earlier application, so a test may start several times.
    Application& make_app() {
        app = std::make_unique<Application>(
            simulated_platform(host, loop, toolkit, HttpServices{http, host.codec}, deployment,
                               traditional),
            program_dir);
        app->title = kProductTitle.zh;
        return *app;
    }

    // Starts the process; the login window is driven by `drive_login`.
    bool start(std::function<void(Tfrmlogin&)> drive_login) {
        // on_other_modal is read when a window opens, so a test can change it up to that moment.
        toolkit.on_modal = [this, drive_login](WindowModel& w) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&w)) {
                drive_login(*login);
            } else if (on_other_modal) {
                on_other_modal(w);
            }
        };
        return make_app().start();
    }
    static void type_and_login(Tfrmlogin& login, const char16_t* user = u"alice",
                               const char16_t* pass = u"secret") {
        login.edt_user.user_edit(user);
        login.edt_pass.user_edit(pass);
        login.btn_login.click();
    }
    bool start_logged_in() {
        serve_happy_back_end();
        return start([](Tfrmlogin& l) { type_and_login(l); });
    }
    // Logged in as alice, the interface in `lang`, after the main window's first show.
    Tfrmmain& shown(std::int32_t lang = 1) {
        EXPECT_TRUE(start_logged_in());
        // The language is set after the login; then a 1000 ms tick runs the first show.
        app->session.lang_code = lang;
        loop.advance(1000);
        return *app->frmmain();
    }
    std::optional<text> machine_value(const char16_t* name) {
        // An absent value gives nullopt; a stored value that is not text makes std::get throw.
        auto v = store.read(RootKey::LocalMachine, u"\\SOFTWARE\\ruvadadureve", name);
        if (!v) {
            return std::nullopt;
        }
        return std::get<text>(*v);
    }
    std::vector<text> tree_names() const {
        std::vector<text> out;
        for (const auto& n : app->frmmain()->vt1.nodes()) {
            out.push_back(text(app->frmmain()->vt1.name(n)));
        }
        return out;
    }
    std::vector<text> messages() const {
        std::vector<text> out;
        for (const auto& m : toolkit.messages) {
            out.push_back(m.message);
        }
        return out;
    }

    // Declaration order matters: host is built on loop, the references point into host, and app is
    // declared last so it is destroyed before everything it uses.
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    sim::RecordingToolkit& toolkit = host.toolkit;
    TableTransport http;
    sim::MemoryStore& store = host.store;
    Deployment deployment = default_deployment();
    TraditionalTable traditional;
    sim::MemoryRoutingTable& routing = host.routing;
    sim::MemoryDnsServers& dns_servers = host.dns_servers;
    sim::MemoryBrowserData& browser_data = host.browser_data;
    // A directory that does not exist, unless a test sets its own.
    text program_dir = u"/nonexistent/";
    std::function<void(WindowModel&)> on_other_modal;
    std::unique_ptr<Application> app;
};

}  // namespace qor::test
