// Slow and kept-alive clients against the server: a slow client never holds a worker, a
// kept-alive connection ends after its request cap, and a reply larger than the socket can hold
// reaches a client that takes it in small pieces whole before the server closes.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "backend/catalogue.h"
#include "backend/request_framing.h"
#include "backend_fixture.h"
#include "wire/digests.h"

namespace qor::backend::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A loopback TCP connection to the server, spoken to byte by byte.
class RawConnection {
public:
    // `receive_buffer`: the socket's receive buffer in bytes (0: the system's own), set before
    // connecting so that the window the server sees stays that small.
    explicit RawConnection(int port, int receive_buffer = 0) {
        // If socket fails, fd_ is -1, connect then fails and connected_ stays false, which the
        // tests assert.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel may adjust the requested size (Linux doubles it), so the window stays small
        // but not exactly this many bytes.
        if (receive_buffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) const {
        // MSG_NOSIGNAL makes a send on a connection the server closed return an error instead of
        // raising SIGPIPE and ending the test process; a partial send also counts as failure.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Everything received until `done` holds for it, the peer closes or `limit` passes.
    std::string receive_until(const std::function<bool(const std::string&)>& done,
                              milliseconds limit = milliseconds(10000)) const {
        std::string got;
        const auto end = Clock::now() + limit;
        // done is checked before each wait, so a predicate already true returns at once without
        // reading.
        while (!done(got) && Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // Waits 100 ms at most, so the deadline is checked at least that often; timeouts and
            // poll errors both just loop.
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative value an error; either ends the read with what
            // arrived so far.
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True when the server has closed the connection (after any data still to be read).
    bool closed_by_server() const {
        // Drains for up to 5 s; true only if nothing more arrived and a non-blocking read then
        // sees the close, so a stray extra reply makes it false.
        return receive_until([](const std::string&) { return false; }, milliseconds(5000))
                   .empty() &&
               peer_closed();
    }

private:
    bool peer_closed() const {
        char byte;
        // MSG_DONTWAIT returns -1 instead of blocking while the connection is open with no data,
        // so an open connection counts as not closed.
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0;
    }

    int fd_ = -1;
    bool connected_ = false;
};

// Restarts the search one past each match, so overlapping occurrences count, e.g. "aa" in "aaa"
// counts 2.
std::size_t count_of(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) {
        ++n;
    }
    return n;
}

class SlowClientsTest : public BackendTest {};

// The slow clients each send a request line and then one header line every 500 ms, as long as
// the test runs (at most 20 s); the normal requests come meanwhile, one after another.
TEST_F(SlowClientsTest, NormalRequestsAreAnsweredWhileSlowClientsHoldConnections) {
    // Slow connections outnumber the normal requests; if each held a worker, the normal requests
    // would wait behind them.
    constexpr int kSlowClients = 200;
    constexpr int kNormalRequests = 100;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(slow.back()->connected());
        // A request line without the blank line, so the head never completes.
        ASSERT_TRUE(slow.back()->send("GET " + page("netcheckqor66") + " HTTP/1.1\r\n"));
    }
    std::atomic<bool> done{false};
    // Adds one header line per slow connection every 500 ms, so their heads keep growing and the
    // connections never go idle.
    std::thread dripper([&] {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!done && Clock::now() < end) {
            for (const auto& c : slow) {
                // Send results are ignored, since the server may close slow connections meanwhile.
                c->send("X-Slow: 1\r\n");
            }
            std::this_thread::sleep_for(milliseconds(500));
        }
    });

    httplib::Client cli("127.0.0.1", port());
    // The 5 s timeouts bound a stalled request; the 1 s limit below is the stricter check.
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(5, 0);
    int answered_in_time = 0;
    for (int i = 0; i < kNormalRequests; ++i) {
        const auto started = Clock::now();
        auto r = cli.Get(page("netcheckqor66").c_str());
        const auto took = Clock::now() - started;
        // Any failure or an answer taking 1 s or more stops the loop, so answered_in_time counts
        // only the leading run of quick answers.
        if (!r || r->status != 200 || r->body.empty() || took >= milliseconds(1000)) {
            break;  // one late answer is enough; the rest would only wait as long
        }
        ++answered_in_time;
    }
    // Stops the dripper before join, which must come before the slow connections are destroyed
    // because the thread sends on them.
    done = true;
    dripper.join();
    EXPECT_EQ(answered_in_time, kNormalRequests);
}

TEST_F(SlowClientsTest, PipelinedRequestsAreAnsweredInTurn) {
    RawConnection c(port());
    ASSERT_TRUE(c.connected());
    const std::string request = "GET " + page("netcheckqor66") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // Both requests go in one send; the server must frame the first at its head end and then
    // answer the second.
    ASSERT_TRUE(c.send(request + request));
    const std::string replies =
        c.receive_until([](const std::string& got) { return count_of(got, "HTTP/1.1 200") == 2; });
    EXPECT_EQ(count_of(replies, "HTTP/1.1 200"), 2u);
}

TEST_F(SlowClientsTest, RefusedFramesGetTheirStatusAndAClose) {
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::string post = "POST " + page("ipcheckqor66") + " HTTP/1.1\r\nHost: x\r\n";
    // One refused frame per status: chunked coding 411, a Content-Length named over the body cap
    // 413, a 9000-byte header 431.
    const Case cases[] = {
        {"chunked body", post + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 411"},
        {"body over the cap", post + "Content-Length: 16385\r\n\r\n", "HTTP/1.1 413"},
        {"head over the cap", post + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn(port());
        ASSERT_TRUE(conn.send(c.request));
        // Stops at the end of the reply's head; the status line is all that is checked.
        const std::string reply = conn.receive_until(
            [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << reply;
        // After a refused frame the server closes rather than reading on.
        EXPECT_TRUE(conn.closed_by_server());
    }
}

class RequestCapTest : public BackendTest {
protected:
    // Limits this fixture's server to three requests per connection.
    void configure(ServerOptions& o) override { o.limits.requests_per_connection = 3; }
};

TEST_F(RequestCapTest, KeptAliveConnectionEndsAtItsRequestCap) {
    RawConnection c(port());
    ASSERT_TRUE(c.connected());
    const std::string request = "GET " + page("netcheckqor66") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(c.send(request));
        // Reads until the head and Content-Length bytes of body have arrived; stoul parses the
        // digits after "Content-Length: " and stops at the CR.
        const std::string reply = c.receive_until([](const std::string& got) {
            const auto head_end = got.find("\r\n\r\n");
            if (head_end == std::string::npos) {
                return false;
            }
            const auto length_at = got.find("Content-Length: ");
            return length_at != std::string::npos &&
                   got.size() >= head_end + 4 + std::stoul(got.substr(length_at + 16));
        });
        ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
        // Only the third reply carries Connection: close; the first two leave the connection open.
        EXPECT_EQ(reply.find("Connection: close") != std::string::npos, i == 3) << reply;
    }
    EXPECT_TRUE(c.closed_by_server());
}

// A line list of a few thousand lines is far more than a fresh connection's buffers hold, so the
// server sends it in many pieces as the client's small window opens.
TEST_F(SlowClientsTest, LargeLineListReachesASmallWindowWholeBeforeTheClose) {
    {
        auto db = open_db();
        std::vector<Line> lines;
        for (int i = 0; i < 10000; ++i) {
            Line l;
            l.area = "中转加速";
            l.name = "大量线路" + std::to_string(i);
            l.server = "127.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1);
            l.online_rate = "50%";
            l.type_code = std::to_string(i % 9);
            lines.push_back(l);
        }
        add_lines(*db, lines);
    }
    const std::string token = to_utf8(login_digests(u"demo", u"demo123", {}).list_token);
    const std::string path = page("vpnlistqor66") + "?viewstr=" + token + "&&viewuser=demo";
    // Fetched through the fixture's get, whose body is already UTF-8; the raw reply below is
    // decoded with the codec before comparing.
    const std::string expected = get(path).body;  // decoded, for comparison below
    // Over 200 KiB, far beyond the 4096-byte receive buffer set below.
    ASSERT_GT(expected.size(), 200u * 1024);

    RawConnection c(port(), 4096);
    ASSERT_TRUE(c.connected());
    // Connection: close makes the server end the connection after the reply, so the read below
    // runs to the close.
    ASSERT_TRUE(c.send("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    // A predicate that never holds: reads until the server closes or the 10 s limit passes.
    const std::string reply = c.receive_until([](const std::string&) { return false; });
    const auto head_end = reply.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    ASSERT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u);
    const auto length_at = reply.find("Content-Length: ");
    ASSERT_NE(length_at, std::string::npos);
    const std::string body = reply.substr(head_end + 4);
    // A body as long as Content-Length shows the close did not cut the reply short.
    EXPECT_EQ(body.size(), std::stoul(reply.substr(length_at + 16)));
    static const linux_impl::IconvCodec codec;
    // Compared whole, without printing half a megabyte when they differ.
    EXPECT_TRUE(to_utf8(codec.decode(body)) == expected);
    EXPECT_TRUE(c.closed_by_server());
}

TEST(RequestFramingTest, RequestsEndWhereTheirHeadAndLengthSay) {
    using State = RequestFraming::State;
    struct Case {
        const char* name;
        std::string received;
        State state;
        std::size_t length;
        int status;
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string post = "POST / HTTP/1.1\r\ncontent-length: 3\r\n\r\n";
    // length is the bytes of the first request alone, head plus body, and 0 unless complete;
    // status is set only when refused. A non-numeric Content-Length frames the head alone,
    // identity coding is accepted, and an over-long digit run is refused as too large.
    const Case cases[] = {
        {"nothing yet", "", State::incomplete, 0, 0},
        {"head under way", "GET / HTTP/1.1\r\nHost: x\r\n", State::incomplete, 0, 0},
        {"whole head", get, State::complete, get.size(), 0},
        {"head and a pipelined one", get + get, State::complete, get.size(), 0},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", State::complete, 24, 0},
        {"body under way", post + "ab", State::incomplete, 0, 0},
        {"whole body", post + "abc", State::complete, post.size() + 3, 0},
        {"body and more", post + "abcGET", State::complete, post.size() + 3, 0},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n", State::complete, 38,
         0},
        {"body over the cap", "POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", State::refused, 0,
         413},
        {"length of many digits", "POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
         State::refused, 0, 413},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::refused, 0,
         411},
        {"identity coding", "POST / HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n",
         State::complete, 48, 0},
        {"endless head", std::string(201, 'a'), State::refused, 0, 431},
        {"long head", "GET / HTTP/1.1\r\nX: " + std::string(200, 'a') + "\r\n\r\n", State::refused,
         0, 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Head cap 200 and body cap 100: a length of 101 is refused, and 201 bytes without a blank
        // line are refused before the head ends.
        const RequestFraming f = frame_request(c.received, 200, 100);
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.status, c.status);
    }
}

}  // namespace
}  // namespace qor::backend::test
