/*
 * Contract tests for an HttpTransport and the request helpers built on it, each run against a peer
 * on the loopback interface. HttpLoopbackServer answers a fixed set of routes from a cpp-httplib
 * server on its own thread. LoopbackSocket and RawReplyServer stand in for peers that stay silent,
 * refuse the connection or send malformed replies. Each test gets a fresh fixture holding a
 * server, a transport from Maker::make(), a GBK codec and the HttpServices built on those two.
 * Tests call the transport directly (get yields nullopt and post_form throws HttpError on failure)
 * or through http_get and http_post_form; http_get yields empty text on failure.
 */
#pragma once
// What the client relies on from an HTTP transport, run against each transport on real loopback
// servers: the libcurl one in the Linux tests, the Qt network one in the Qt tests. Each folder
// instantiates it with a Maker:
//   static std::unique_ptr<HttpTransport> make();                  the default body cap;
//   static std::unique_ptr<HttpTransport> make(std::size_t cap);   a smaller one.

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/http.h"
#include "platform/linux/iconv/iconv_codec.h"
#include "wire/request_helper.h"

namespace qor::contract {

inline const std::string kGbkText = "\xD6\xD0\xCE\xC4";  // "中文"
// 16 * 1024 * 1024 = 16777216 bytes; RepliesOverTheCapFail asks the default transport for one byte
// more than this.
inline constexpr std::size_t kDefaultBodyCap = 16u * 1024u * 1024u;
// 64 * 1024 = 65536 bytes, passed to Maker::make(cap) so the cap can be probed without moving
// megabytes.
inline constexpr std::size_t kSmallCap = 64u * 1024u;

// Every byte value once, NUL and the high half included.
inline std::string every_byte() {
    // push_back keeps the embedded NUL, which a C-string constructor would stop at; the cast keeps
    // values 128 to 255 as the same byte.
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Registers every route before binding, and the constructor returns only once the accept loop
// runs, so a test can send requests as soon as the fixture exists.
class HttpLoopbackServer {
public:
    HttpLoopbackServer() {
        server_.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kGbkText, "text/plain");
        });
        server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(every_byte(), "application/octet-stream");
        });
        // Redirects to /gbk, so a followed redirect ends with the same body as
        // BodiesArriveByteForByte.
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/gbk");
        });
        // /hop/N redirects N times before it answers.
        server_.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("end", "text/plain");
            } else {
                res.set_redirect("/hop/" + std::to_string(left - 1));
            }
        });
        // Points at itself forever, so only the transport's redirect limit can end the exchange.
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        // Sends the client to a non-web scheme; following it would read a local file instead of a
        // reply.
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        // get_header_value returns an empty string for an absent header, so a missing header shows
        // as nothing on its side of the '|'.
        server_.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept"),
                "text/plain");
        });
        // Echoes two query values as the server parsed them, so the test sees how the client put
        // them on the wire.
        server_.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("viewstr") + "|" + req.get_param_value("viewuser"),
                            "text/plain");
        });
        // Sets a cookie that /cookie would echo back if the transport kept it.
        server_.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc; Path=/");
            res.set_content("ok", "text/plain");
        });
        // The brackets make an absent Cookie header visible as "[]" rather than an empty body.
        server_.Get("/cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("[" + req.get_header_value("Cookie") + "]", "text/plain");
        });
        // /sized/N: N bytes with their length announced; /chunked/N: the same in chunks, with
        // no length announced.
        server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // set_content sends a Content-Length, unlike the chunked route below.
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t total = std::stoul(req.matches[1]);
            // The provider is called with the count of bytes already sent and writes at most 1 MiB
            // per call. For 65537 bytes it writes one chunk of 65537, then sees offset 65537 and
            // ends the body.
            res.set_chunked_content_provider("text/plain", [total](std::size_t offset,
                                                                   httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                const std::string chunk(std::min<std::size_t>(total - offset, 1024 * 1024), 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Trickles six pieces, 100 ms apart: slow, but never silent for long.
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Each call writes one byte, so offset reaches 6 after six calls, about 600 ms in all.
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
        // The same handler serves GET and POST, so the deadline holds for both kinds of request.
        server_.Get("/drip", drip);
        server_.Post("/drip", drip);
        // Echoes the content type, the user agent and the raw body, so the test sees both the
        // headers and the encoding of the form.
        server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" +
                                req.get_header_value("User-Agent") + "|" + req.body,
                            "text/plain");
        });
        // Binds to a free port chosen by the system, so parallel test runs do not collide.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind runs the accept loop on this thread until stop() is called.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server whose loop has begun.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    // stop() first, because listen_after_bind blocks thread_ and join() would wait forever
    // otherwise.
    ~HttpLoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback socket bound to a free port. Listening, it takes connections (the kernel completes
// them) and never answers; not listening, every connection is refused.
class LoopbackSocket {
public:
    // Port 0 in addr lets the kernel pick a free port; getsockname then reads the chosen port back
    // into addr.
    explicit LoopbackSocket(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            (listening && ::listen(fd_, 8) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            // A non-fatal failure, so the test goes on and fails on its own expectations.
            ADD_FAILURE() << "no loopback socket";
        }
        port_ = ntohs(addr.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

protected:
    // Protected so RawReplyServer can accept on the same socket.
    int fd_ = -1;
    int port_ = 0;
};

// Answers one connection with the given bytes, whatever was asked, and closes it: replies no
// well-behaved server sends.
class RawReplyServer : public LoopbackSocket {
public:
    // The thread accepts one connection and reads until the blank line that ends the request
    // headers, or until the peer closes. It then writes the reply, if any, and closes. An empty
    // reply closes the connection without a word.
    explicit RawReplyServer(std::string reply) : LoopbackSocket(true) {
        thread_ = std::thread([this, reply = std::move(reply)] {
            const int conn = ::accept(fd_, nullptr, nullptr);
            if (conn < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            // Reads in pieces of up to 4096 bytes, because the headers may arrive split across
            // reads.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(conn, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
            }
            if (!reply.empty()) {
                [[maybe_unused]] const ssize_t sent = ::write(conn, reply.data(), reply.size());
            }
            ::close(conn);
        });
    }
    // Shutting the listening socket down wakes an accept that no client ever reached, so the join
    // cannot hang when a test made no request.
    ~RawReplyServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
    }

private:
    std::thread thread_;
};

// Members are built in declaration order, so http is bound to *transport and gbk only after both
// exist.
template <class Maker>
class HttpContract : public ::testing::Test {
protected:
    HttpLoopbackServer server;
    std::unique_ptr<HttpTransport> transport = Maker::make();
    linux_impl::IconvCodec gbk;
    HttpServices http{*transport, gbk};

    // Goes through the request helper with its default options and decodes the body with the GBK
    // codec.
    text get(const std::string& path) { return http_get(http, from_utf8(server.url(path))); }
    // The failure a POST reports, empty when it succeeded.
    std::string post_failure(HttpTransport& t, const std::string& url,
                             const HttpOptions& options = {}) {
        // Only HttpError is caught; any other exception still fails the test.
        try {
            t.post_form(url, "a=b", options);
        } catch (const HttpError& e) {
            return e.what();
        }
        return {};
    }
};

TYPED_TEST_SUITE_P(HttpContract);

TYPED_TEST_P(HttpContract, BodiesArriveByteForByte) {
    EXPECT_EQ(this->transport->get(this->server.url("/gbk"), {}), kGbkText);
    EXPECT_EQ(this->transport->get(this->server.url("/bytes"), {}), every_byte());
    // The request helper decodes them with the code page.
    EXPECT_EQ(this->get("/gbk"), u"中文");
}

// A 404 is a failure at each level: empty text from the helper, nullopt from get, and an HttpError
// whose message names the status from post_form.
TYPED_TEST_P(HttpContract, ErrorStatusFails) {
    EXPECT_EQ(this->get("/missing"), u"");
    EXPECT_EQ(this->transport->get(this->server.url("/missing"), {}), std::nullopt);
    EXPECT_NE(
        this->post_failure(*this->transport, this->server.url("/missing")).find("HTTP status 404"),
        std::string::npos);
}

// /hop/15 succeeding and /hop/16 failing pins the limit at 15 followed redirects.
TYPED_TEST_P(HttpContract, RedirectsAreFollowedUpToTheLimit) {
    struct Case {
        const char* path;
        bool follow;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"/moved", true, kGbkText},
        {"/hop/15", true, "end"},
        {"/hop/16", true, std::nullopt},  // one more than the limit
        {"/loop", true, std::nullopt},
        {"/to-file", true, std::nullopt},  // nothing but web addresses, redirected or not
        {"/moved", false, std::nullopt},   // the redirect itself is no success
    };
    for (const Case& c : cases) {
        HttpOptions options;
        options.follow_redirects = c.follow;
        EXPECT_EQ(this->transport->get(this->server.url(c.path), options), c.body)
            << c.path << (c.follow ? " followed" : " not followed");
    }
}

// The form values are sent percent-encoded as UTF-8: the space becomes %20, '&' %26, '=' %3D and 中
// %E4%B8%AD.
TYPED_TEST_P(HttpContract, HeadersTheBackEndReadsAreSent) {
    EXPECT_EQ(this->get("/headers"), u"iisuser_class|text/html, */*");
    text reply = http_post_form(this->http, from_utf8(this->server.url("/form")),
                                {{u"user", u"al ice"}, {u"pass", u"p&w=中"}}, 2000);
    EXPECT_EQ(reply,
              u"application/x-www-form-urlencoded|Mozilla/3.0 (compatible; Indy Library)|"
              u"user=al%20ice&pass=p%26w%3D%E4%B8%AD");
    // Query values go as the callers build them: the double ampersand, a Chinese user name.
    EXPECT_EQ(this->transport->get(this->server.url("/query?viewstr=ab12&&viewuser=张三"), {}),
              "ab12|张三");
}

TYPED_TEST_P(HttpContract, NoCookieIsKeptBetweenRequests) {
    EXPECT_EQ(this->get("/set-cookie"), u"ok");
    EXPECT_EQ(this->get("/cookie"), u"[]");
}

// The cap is inclusive: 65536 bytes pass and 65537 fail, whether the length is announced or the
// body is chunked.
TYPED_TEST_P(HttpContract, RepliesOverTheCapFail) {
    const std::string cap = std::to_string(kSmallCap);
    const std::string over = std::to_string(kSmallCap + 1);
    const auto small = TypeParam::make(kSmallCap);
    EXPECT_EQ(small->get(this->server.url("/sized/" + cap), {}), std::string(kSmallCap, 'x'));
    EXPECT_EQ(small->get(this->server.url("/chunked/" + cap), {}), std::string(kSmallCap, 'x'));
    EXPECT_EQ(small->get(this->server.url("/sized/" + over), {}), std::nullopt);
    EXPECT_EQ(small->get(this->server.url("/chunked/" + over), {}), std::nullopt);
    EXPECT_NE(this->post_failure(*small, this->server.url("/sized/" + over)), "");
    // The default cap: 16 MiB.
    const std::string over_default = std::to_string(kDefaultBodyCap + 1);
    EXPECT_EQ(this->get("/sized/" + over_default), u"");
    EXPECT_EQ(this->get("/chunked/" + over_default), u"");
}

// The listening socket completes the connection but never sends a byte, so only a time-out can end
// the request.
TYPED_TEST_P(HttpContract, ServerThatNeverAnswersFailsAfterTheReadTimeout) {
    LoopbackSocket silent(true);
    EXPECT_EQ(http_get(this->http, from_utf8(silent.url()), 300), u"");
    HttpOptions options;
    options.read_timeout_ms = 300;
    // With the reply deadline at 0, the expected message is the one that names the read time-out.
    options.reply_deadline_ms = 0;
    EXPECT_EQ(this->post_failure(*this->transport, silent.url(), options),
              silent.url() + ": no data for 300 ms");
    EXPECT_THROW(http_post_form(this->http, from_utf8(silent.url()), {{u"a", u"b"}}, 300),
                 HttpError);
}

TYPED_TEST_P(HttpContract, SlowButLivingTransferIsNotCutOff) {
    EXPECT_EQ(http_get(this->http, from_utf8(this->server.url("/slow")), 1000), u"aaaaaa");
    // Each byte restarts the read time-out: six gaps of 100 ms outlast a 300 ms one.
    HttpOptions options;
    options.read_timeout_ms = 300;
    options.reply_deadline_ms = 0;
    EXPECT_EQ(this->transport->get(this->server.url("/slow"), options), "aaaaaa");
}

// The drip takes 10 s, so the 500 ms deadline ends it long before the body is done.
TYPED_TEST_P(HttpContract, DrippingReplyEndsAtTheDeadline) {
    HttpOptions options;
    options.read_timeout_ms = 2000;  // never reached: a byte comes every 100 ms
    options.reply_deadline_ms = 500;
    EXPECT_EQ(this->transport->get(this->server.url("/drip"), options), std::nullopt);
    EXPECT_EQ(this->post_failure(*this->transport, this->server.url("/drip"), options),
              this->server.url("/drip") + ": no complete reply within 500 ms");
    // The helper's requests carry the deadline of their read time-out.
    EXPECT_EQ(http_get(this->http, from_utf8(this->server.url("/drip")), 500), u"");
    EXPECT_THROW(
        http_post_form(this->http, from_utf8(this->server.url("/drip")), {{u"a", u"b"}}, 500),
        HttpError);
}

// The socket is bound but not listening, so the connection is refused at once.
TYPED_TEST_P(HttpContract, RefusedConnectionFails) {
    LoopbackSocket closed(false);
    EXPECT_EQ(this->transport->get(closed.url(), {}), std::nullopt);
    EXPECT_NE(this->post_failure(*this->transport, closed.url()), "");
}

// Content-Length announces 100 bytes but 3 arrive; the chunk announces 5 but 2 arrive; the first
// reply is none at all.
TYPED_TEST_P(HttpContract, BrokenRepliesFail) {
    const char* replies[] = {
        "",                                                              // closed without a word
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc",             // cut short
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",  // chunk cut short
    };
    for (const char* reply : replies) {
        // A fresh server for each reply, because RawReplyServer answers only one connection.
        RawReplyServer server(reply);
        EXPECT_EQ(this->transport->get(server.url(), {}), std::nullopt) << reply;
    }
}

TYPED_TEST_P(HttpContract, OnlyWebAddressesAreFetched) {
    EXPECT_EQ(http_get(this->http, u"file:///etc/passwd"), u"");
    EXPECT_EQ(this->transport->get("ftp://127.0.0.1/", {}), std::nullopt);
    // A line break in an address must not become a header of its own.
    EXPECT_EQ(this->transport->get(this->server.url("/gbk\r\nX-Injected: 1"), {}), std::nullopt);
    EXPECT_NE(this->post_failure(*this->transport, "file:///etc/passwd"), "");
}

// The abandon flag is already set before get starts, and the read time-out is 20 s, so finishing
// well under 15 s shows the flag ended the exchange.
TYPED_TEST_P(HttpContract, CallerThatGivesUpEndsTheExchange) {
    LoopbackSocket silent(true);
    HttpOptions options;
    options.read_timeout_ms = 20000;
    options.reply_deadline_ms = 0;
    options.abandoned = std::make_shared<std::atomic<bool>>(true);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(this->transport->get(silent.url(), options), std::nullopt);
    // Ended by the caller's word, not by the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(15000));
}

REGISTER_TYPED_TEST_SUITE_P(HttpContract, BodiesArriveByteForByte, ErrorStatusFails,
                            RedirectsAreFollowedUpToTheLimit, HeadersTheBackEndReadsAreSent,
                            NoCookieIsKeptBetweenRequests, RepliesOverTheCapFail,
                            ServerThatNeverAnswersFailsAfterTheReadTimeout,
                            SlowButLivingTransferIsNotCutOff, DrippingReplyEndsAtTheDeadline,
                            RefusedConnectionFails, BrokenRepliesFail, OnlyWebAddressesAreFetched,
                            CallerThatGivesUpEndsTheExchange);

}  // namespace qor::contract
