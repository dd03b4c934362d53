/*
 * Builds the ConnectionTest fixture: an Application on the simulated platform with a logged-in
 * session, a main window whose line box and tree mirror a five-line catalogue, and a connection
 * controller whose route and cleanup ports only count or log. FakeHttp answers form posts from a
 * url table and records every request, so tests script server replies by filling posts and read
 * what was sent from log. Helpers select a line, connect, and read the status line, message boxes,
 * disconnect balloons and the current dial-up entry.
 */
#pragma once
// A main window with its connection over stand-ins: virtual clock, recording toolkit, in-memory
// store, a table-driven HTTP transport and the simulated dial-up service. Five lines in one area:
// hk1 (type 1), hk2 (type 2, asks the server), hk3 (type 7), hk4 (type 1), hk5 (type 1).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/composition_root.h"
#include "app/frmmain.h"
#include "catalogue/line_catalogue.h"
#include "connection/connection_controller.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/deployment.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor::test {

class FakeHttp : public HttpTransport {
public:
    std::map<std::string, std::string> posts;  // url -> reply; a missing url times out
    std::vector<std::string> log;

    // Every GET is logged and gets no reply.
    std::optional<std::string> get(const std::string& url, const HttpOptions&) override {
        log.push_back("GET " + url);
        return std::nullopt;
    }
    // Each post is logged with its body and its read timeout. A url missing from posts throws
    // HttpError, which the connect treats as an unreachable server.
    std::string post_form(const std::string& url, const std::string& body,
                          const HttpOptions& options) override {
        log.push_back("POST " + url + " " + body);
        last_read_timeout_ms = options.read_timeout_ms;
        auto it = posts.find(url);
        if (it == posts.end()) {
            throw HttpError("time-out");
        }
        return it->second;
    }
    int last_read_timeout_ms = 0;
};

// The url of the line-info query. Its host is the session's account_host, acct1.
inline const char* kLineInfoUrl = "http://acct1/sysadmin/useradmin/ipcheckqor66.php";

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        app = std::make_unique<Application>(
            simulated_platform(host, loop, toolkit, HttpServices{http, host.codec}, deployment,
                               traditional),
            u"/nonexistent/");
        app->title = kProductTitle.en;
        // The session is filled before the catalogue and window are built, because
        // make_line_record reads s.line_catalogue and s.lang_code.
        auto& s = app->session;
        s.user_name = u"bob";
        s.user_pass = u"pw";
        s.account_host = u"acct1";
        s.link_digest1 = u"d1";
        s.link_digest2 = u"d2";
        s.lang_code = kLangEnglish;
        // Each catalogue value is the scrambled address, ",95%,1," and the line type. For example,
        // hk2's value ends in ",2".
        const auto line = [&](const char* ip, const char* type) {
            return scramble3(from_utf8(ip), deployment.scramble) + u",95%,1," + from_utf8(type);
        };
        s.line_catalogue =
            LineList(u"[Asia]\r\nhk1=" + line("10.0.0.1", "1") + u"\r\nhk2=" +
                     line("10.0.0.2", "2") + u"\r\nhk3=" + line("10.0.0.3", "7") + u"\r\nhk4=" +
                     line("10.0.0.4", "1") + u"\r\nhk5=" + line("10.0.0.5", "1") + u"\r\n");
        window = std::make_unique<Tfrmmain>(*app);
        auto& w = *window;
        w.AreaTxt2.set_items({u"Asia"});
        w.AreaTxt2.set_item_index(0);
        w.IPAddrTxt.set_items({u"hk1", u"hk2", u"hk3", u"hk4", u"hk5"});
        // The nodes carry their records as the line browser makes them.
        for (const char16_t* name : {u"hk1", u"hk2", u"hk3", u"hk4", u"hk5"}) {
            w.vt1.add(*make_line_record(s.line_catalogue, u"Asia", name, s.lang_code, traditional));
        }
        compose_main_window(*app, w);
        auto ports = connection_ports(*app, w);
        // The default ports are replaced so tests can count route loads and removals and see
        // cleanups in order.
        ports.loadroutetable = [this] { ++routes_loaded; };
        ports.delroutetable = [this] { ++routes_removed; };
        ports.clearcookies = [this] { cleanup_log.push_back("cookies"); };
        ports.clearurlcache = [this] { cleanup_log.push_back("cache"); };
        // Every digit drawn is 7, which makes generated entry names and ids fixed.
        ports.random_digit = [] { return 7; };
        attach_connection(*app, w, std::move(ports));
        conn = w.connection();
    }

    // Selects the line `name` in the list and focuses its tree node.
    void select(const text& name) {
        window->IPAddrTxt.set_item_index(window->IPAddrTxt.index_of(name));
        // Only nodes named `name` get the focus. An unknown name leaves the focus where it was.
        for (const auto& node : window->vt1.nodes()) {
            if (window->vt1.name(node) == name) {
                window->vt1.set_focused(node.id);
            }
        }
    }
    // Selects `name`, connects and lets the simulated dial come up.
    void connect_line(const text& name) {
        select(name);
        window->btn_conn.click();
        // Two seconds is long enough for the default simulated dial to come up.
        loop.advance(2000);
    }
    const text& status() const { return window->statuslabel.caption(); }
    std::vector<text> messages() const {
        std::vector<text> out;
        for (const auto& m : toolkit.messages) {
            out.push_back(m.message);
        }
        return out;
    }
    // Counts only balloons whose text is exactly "vpn is disconnected".
    std::size_t drop_balloons() const {
        std::size_t n = 0;
        for (const auto& [title, message] : toolkit.balloons) {
            n += message == u"vpn is disconnected" ? 1 : 0;
        }
        return n;
    }
    // Null once the entry has been deleted or before one is written.
    const RasEntry* current_entry() const { return dialup.entry(app->connection.entry_name); }
    int posts_sent() const { return static_cast<int>(http.log.size()); }

    // Members are built in declaration order. host is built from loop, and the references below
    // bind into host, so loop and host must come first.
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    sim::RecordingToolkit& toolkit = host.toolkit;
    FakeHttp http;
    sim::MemoryStore& store = host.store;
    Deployment deployment = default_deployment();
    TraditionalTable traditional;
    sim::SimDialup& dialup = host.dialup;
    sim::SimHotkeys& hotkeys = host.hotkeys;
    sim::SimProcesses& processes = host.processes;
    sim::SimServices& services = host.services;
    int routes_loaded = 0;
    int routes_removed = 0;
    std::vector<std::string> cleanup_log;
    std::unique_ptr<Application> app;
    std::unique_ptr<Tfrmmain> window;
    // Set after attach_connection. A test fixture that re-attaches the connection must reset it.
    ConnectionController* conn = nullptr;
};

}  // namespace qor::test
