// A server that drips its replies (one byte every 200 ms, no length) holds no page past its
// deadline: the login's discovery, account check and line list, the line refresh and the line
// information of a connect each end in time, with the failure the page shows for no reply.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/frmlogin.h"
#include "app/frmlogin_texts.h"
#include "app/frmmain.h"
#include "catalogue/line_browser.h"
#include "catalogue/line_browser_texts.h"
#include "connection/dial_credentials.h"
#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "programs/common/simulated_platform.h"
#include "sim/sim_host.h"
#include "sim/virtual_event_loop.h"
#include "wire/transforms.h"

namespace qor::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Without a deadline a dripping reply would run this long; far beyond any page's deadline.
constexpr std::size_t kDripBytes = 100;
constexpr milliseconds kDripInterval{200};

// Answers the service pages at once, or drips the reply of the pages named in `dripping`.
class DrippingServer {
public:
    DrippingServer() {
        const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            const std::string page = req.matches[1];
            if (dripping.count(page) != 0) {
                drip(res);
            } else {
                res.set_content(reply_for(page), "text/plain");
            }
        };
        server_.Get("/sysadmin/useradmin/(.+)", handler);
        server_.Post("/sysadmin/useradmin/(.+)", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~DrippingServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    std::set<std::string> dripping;

private:
    std::string reply_for(const std::string& page) const {
        if (page == "netcheckqor66.php") {
            return "127.0.0.1-127.0.0.1|6.6-1|" + host() + "|(http://" + host() + "/dl)|1";
        }
        if (page == "usercheckqor66.php") {
            return "demo account";
        }
        return "[area]\r\nline=1|127.0.0.21|2\r\n";
    }

    void drip(httplib::Response& res) {
        res.set_chunked_content_provider("text/plain",
                                         [this](std::size_t offset, httplib::DataSink& sink) {
                                             if (stopping_ || offset >= kDripBytes) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::this_thread::sleep_for(kDripInterval);
                                             return sink.write("x", 1);
                                         });
    }

    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

// The real transport with every reply deadline cut to a twentieth (the 30 s of a GET run out
// in 1.5 s). Read time-outs stay as asked, so only the deadline can end a dripping reply.
class ShortDeadlines : public HttpTransport {
public:
    static constexpr int kDivisor = 20;

    struct Call {
        std::string url;
        HttpOptions asked;
        milliseconds took{0};
    };
    std::vector<Call> calls;

    std::optional<std::string> get(const std::string& url, const HttpOptions& options) override {
        Timing timing(*this, url, options);
        return inner_.get(url, shortened(options));
    }
    std::string post_form(const std::string& url, const std::string& form_body,
                          const HttpOptions& options) override {
        Timing timing(*this, url, options);
        return inner_.post_form(url, form_body, shortened(options));
    }

private:
    // Records the call when it ends, by return or by throw.
    struct Timing {
        Timing(ShortDeadlines& owner, const std::string& url, const HttpOptions& options)
            : owner(owner), call{url, options, {}} {}
        ~Timing() {
            call.took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
            owner.calls.push_back(call);
        }
        ShortDeadlines& owner;
        Call call;
        Clock::time_point started = Clock::now();
    };

    static HttpOptions shortened(HttpOptions options) {
        options.reply_deadline_ms /= kDivisor;
        return options;
    }

    linux_impl::CurlHttp inner_;
};

class DrippingServerTest : public ::testing::Test {
protected:
    bool start() {
        toolkit.on_modal = [](WindowModel& window) {
            if (auto* login = dynamic_cast<Tfrmlogin*>(&window)) {
                login->edt_user.user_edit(u"demo");
                login->edt_pass.user_edit(u"demo123");
                login->btn_login.click();
            }
        };
        Deployment deployment = default_deployment();
        deployment.discovery_host = from_utf8(server.host());
        deployment.discovery_host_fallback = deployment.discovery_host;
        deployment.account_host_fallback = deployment.discovery_host;
        deployment.banner_host = deployment.discovery_host;
        app = std::make_unique<Application>(
            simulated_platform(host, loop, toolkit, HttpServices{transport, codec}, deployment,
                               traditional),
            u"/nonexistent/");
        return app->start();
    }

    std::vector<text> messages() const {
        std::vector<text> out;
        for (const auto& m : toolkit.messages) {
            out.push_back(m.message);
        }
        return out;
    }

    // Every request to `page` asked for the page's deadline and ended within it; a generous
    // margin covers a loaded machine, while a missed deadline runs for the whole drip (20 s).
    void expect_in_time(const std::string& page, int deadline_ms, std::size_t count) {
        std::size_t seen = 0;
        for (const auto& call : transport.calls) {
            if (call.url.find(page) == std::string::npos) {
                continue;
            }
            ++seen;
            SCOPED_TRACE(call.url);
            EXPECT_EQ(call.asked.reply_deadline_ms, deadline_ms);
            EXPECT_LT(call.took.count(), deadline_ms / ShortDeadlines::kDivisor + 5000);
        }
        EXPECT_EQ(seen, count) << page;
    }

    DrippingServer server;
    sim::VirtualEventLoop loop;
    sim::SimHost host{loop};
    sim::RecordingToolkit& toolkit = host.toolkit;
    ShortDeadlines transport;
    linux_impl::IconvCodec codec;
    TraditionalTable traditional;
    std::unique_ptr<Application> app;
};

TEST_F(DrippingServerTest, DrippingDiscoveryEndsTheLoginWithTheNetworkMessage) {
    server.dripping = {"netcheckqor66.php"};
    EXPECT_FALSE(start());
    expect_in_time("netcheckqor66", 30000, 2);  // the primary, then the fallback
    EXPECT_EQ(messages(), (std::vector<text>{frmlogin_texts::kServerBusy.zh}));
    EXPECT_FALSE(app->session.logged_in);
}

TEST_F(DrippingServerTest, DrippingAccountCheckEndsTheLoginWithTheNetworkMessage) {
    server.dripping = {"usercheckqor66.php"};
    EXPECT_FALSE(start());
    expect_in_time("usercheckqor66", 2000, 2);  // the account server, then the alternate
    EXPECT_EQ(messages(), (std::vector<text>{frmlogin_texts::kServerBusy.zh}));
    EXPECT_FALSE(app->session.logged_in);
}

TEST_F(DrippingServerTest, DrippingLineListLogsInWithoutAreas) {
    server.dripping = {"vpnlistqor66.php"};
    EXPECT_TRUE(start());
    expect_in_time("vpnlistqor66", 30000, 1);
    EXPECT_TRUE(app->session.logged_in);
    EXPECT_TRUE(app->session.line_catalogue.sections().empty());
}

TEST_F(DrippingServerTest, DrippingRefreshKeepsTheListAndSaysSo) {
    ASSERT_TRUE(start());
    ASSERT_EQ(app->session.line_catalogue.sections(), (std::vector<text>{u"area"}));
    server.dripping = {"flushvpnlistqor66.php"};
    toolkit.messages.clear();
    app->frmmain()->browser().refresh_lines();
    expect_in_time("flushvpnlistqor66", 30000, 1);
    EXPECT_EQ(messages(), (std::vector<text>{line_browser_texts::kRefreshFailed.zh}));
    EXPECT_EQ(app->session.line_catalogue.sections(), (std::vector<text>{u"area"}));
}

TEST_F(DrippingServerTest, DrippingLineInformationGivesNoReply) {
    server.dripping = {"ipcheckqor66.php"};
    const text reply =
        request_line_info(HttpServices{transport, codec},
                          {from_utf8(server.host()), u"127.0.0.21", u"demo", u"demo123", u"check"});
    EXPECT_EQ(reply, u"");  // the connect then disconnects and names the network
    expect_in_time("ipcheckqor66", 4000, 1);
}

}  // namespace
}  // namespace qor::test
