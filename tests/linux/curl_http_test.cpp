// The HTTP transport and the request helper against a real server on a loopback port.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/linux/curl_http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "wire/request_helper.h"

namespace qor {
namespace {

const std::string gbk_text = "\xD6\xD0\xCE\xC4";  // "中文"

class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(gbk_text, "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/gbk");
        });
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept"),
                "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(CurlHttp::default_body_cap + 1, 'x'), "text/plain");
        });
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain",
                                             [](std::size_t offset, httplib::DataSink& sink) {
                                                 std::string chunk(1024 * 1024, 'x');
                                                 if (offset > CurlHttp::default_body_cap) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(chunk.data(), chunk.size());
                                             });
        });
        // Trickles six pieces, 100 ms apart: slow, but never silent for long.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= 6) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return sink.write("a", 1);
                });
        });
        // One byte every 100 ms for 10 s: never silent, never done in time.
        const auto drip = [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= 100) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return sink.write("a", 1);
                });
        };
        server_.Get("/drip", drip);
        server_.Post("/drip", drip);
        server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" +
                                req.get_header_value("User-Agent") + "|" + req.body,
                            "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server whose loop has begun.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    using CurlHttp = linux_impl::CurlHttp;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A socket that takes connections (the kernel completes them) but never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_;
    int port_;
};

class CurlHttpTest : public ::testing::Test {
protected:
    LoopbackServer server;
    linux_impl::CurlHttp transport;
    linux_impl::IconvCodec gbk;
    HttpServices http{transport, gbk};

    text get(const std::string& path) { return http_get(http, from_utf8(server.url(path))); }
};

TEST_F(CurlHttpTest, GbkReplyIsDecoded) {
    EXPECT_EQ(get("/gbk"), u"中文");
}

TEST_F(CurlHttpTest, ErrorStatusGivesEmpty) {
    EXPECT_EQ(get("/missing"), u"");
}

TEST_F(CurlHttpTest, RedirectIsFollowed) {
    EXPECT_EQ(get("/moved"), u"中文");
}

TEST_F(CurlHttpTest, UserAgentAndAcceptAreSent) {
    EXPECT_EQ(get("/headers"), u"iisuser_class|text/html, */*");
}

TEST_F(CurlHttpTest, RepliesOverTheCapFail) {
    EXPECT_EQ(get("/big"), u"");
    EXPECT_EQ(get("/big-chunked"), u"");
}

TEST_F(CurlHttpTest, ServerThatNeverAnswersGivesEmptyAfterTheReadTimeout) {
    SilentServer silent;
    EXPECT_EQ(http_get(http, from_utf8(silent.url()), 300), u"");
}

TEST_F(CurlHttpTest, SlowButLivingTransferIsNotCutOff) {
    EXPECT_EQ(http_get(http, from_utf8(server.url("/slow")), 1000), u"aaaaaa");
    // Each byte restarts the read time-out: six gaps of 100 ms outlast a 300 ms one.
    HttpOptions options;
    options.read_timeout_ms = 300;
    options.reply_deadline_ms = 0;
    EXPECT_EQ(transport.get(server.url("/slow"), options), "aaaaaa");
}

TEST_F(CurlHttpTest, DrippingReplyEndsAtTheDeadline) {
    HttpOptions options;
    options.read_timeout_ms = 2000;  // never reached: a byte comes every 100 ms
    options.reply_deadline_ms = 500;
    EXPECT_EQ(transport.get(server.url("/drip"), options), std::nullopt);
    EXPECT_THROW(transport.post_form(server.url("/drip"), "a=b", options), HttpError);
    // The helper's requests carry the deadline of their read time-out.
    EXPECT_EQ(http_get(http, from_utf8(server.url("/drip")), 500), u"");
    EXPECT_THROW(http_post_form(http, from_utf8(server.url("/drip")), {{u"a", u"b"}}, 500),
                 HttpError);
}

TEST_F(CurlHttpTest, OnlyWebAddressesAreFetched) {
    EXPECT_EQ(http_get(http, u"file:///etc/passwd"), u"");
}

TEST_F(CurlHttpTest, PostCarriesTheEncodedForm) {
    text reply = http_post_form(http, from_utf8(server.url("/form")),
                                {{u"user", u"al ice"}, {u"pass", u"p&w=中"}}, 2000);
    EXPECT_EQ(reply,
              u"application/x-www-form-urlencoded|Mozilla/3.0 (compatible; Indy Library)|"
              u"user=al%20ice&pass=p%26w%3D%E4%B8%AD");
}

TEST_F(CurlHttpTest, PostRaisesOnFailure) {
    EXPECT_THROW(http_post_form(http, from_utf8(server.url("/missing")), {{u"a", u"b"}}, 2000),
                 HttpError);
    SilentServer silent;
    EXPECT_THROW(http_post_form(http, from_utf8(silent.url()), {{u"a", u"b"}}, 300), HttpError);
}

}  // namespace
}  // namespace qor
