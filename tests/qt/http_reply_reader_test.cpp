// The reply reader of the Qt transport on replies as they come off a socket: whole, or a byte at
// a time, which is how a slow server or a small socket buffer hands them over.
#include "platform/qt/http_reply_reader.h"

#include <gtest/gtest.h>

#include <optional>

namespace qor::qt {
namespace {

struct Read {
    int status = 0;
    std::optional<std::string> body;  // nullopt: broken or incomplete
};

// Gives the reader a piece and lets it read on past the head, as the transport does once the
// status allows.
HttpReplyReader::Step feed(HttpReplyReader& reader, const std::string& piece) {
    HttpReplyReader::Step step = reader.feed(QByteArray::fromStdString(piece));
    while (step == HttpReplyReader::Step::Head) {
        step = reader.feed({});
    }
    return step;
}

// Feeds `reply` in pieces of `step` bytes (0: whole), then ends the connection.
Read read(const std::string& reply, std::size_t step, std::size_t cap = 1024) {
    HttpReplyReader reader(cap);
    Read result;
    const std::size_t piece = step == 0 ? reply.size() : step;
    for (std::size_t at = 0; at < reply.size(); at += piece) {
        switch (feed(reader, reply.substr(at, piece))) {
            case HttpReplyReader::Step::Broken:
                result.status = reader.status();
                return result;
            case HttpReplyReader::Step::Done:
                return {reader.status(), reader.body()};
            default:
                break;
        }
    }
    result.status = reader.status();
    if (reader.closed_complete()) {
        result.body = reader.body();
    }
    return result;
}

TEST(HttpReplyReader, FramesTheBodyWhateverPiecesItComesIn) {
    struct Case {
        const char* name;
        std::string reply;
        int status;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloIGNORED", 200, "hello"},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n2\r\n\r\n\r\n0\r\n"
         "X-Trailer: 1\r\n\r\n",
         200, "abc\r\n"},
        {"until the end", "HTTP/1.0 200 OK\r\n\r\nall of it", 200, "all of it"},
        {"an interim reply first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"bytes kept", std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n\0\xff\r", 42), 200,
         std::string("\0\xff\r", 3)},
        {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", 200, std::nullopt},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 200,
         std::nullopt},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 0,
         std::nullopt},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", 0, std::nullopt},
        {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 200,
         std::nullopt},
    };
    for (const Case& c : cases) {
        for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            const Read r = read(c.reply, step);
            EXPECT_EQ(r.body, c.body) << c.name << ", pieces of " << step;
            if (c.status != 0) {
                EXPECT_EQ(r.status, c.status) << c.name << ", pieces of " << step;
            }
        }
    }
}

TEST(HttpReplyReader, BodyOverTheCapIsRefused) {
    for (const std::string& reply :
         {std::string("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n"),   // announced
          std::string("HTTP/1.1 200 OK\r\n\r\n") + std::string(11, 'x'),  // found
          std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nb\r\n") +
              std::string(11, 'x')}) {
        HttpReplyReader reader(10);
        EXPECT_EQ(feed(reader, reply), HttpReplyReader::Step::Broken) << reply;
        EXPECT_TRUE(reader.over_cap()) << reply;
    }
    // An error page is not held to the cap: its status ends the exchange first.
    HttpReplyReader reader(10);
    EXPECT_EQ(reader.feed("HTTP/1.1 404 Not Found\r\nContent-Length: 500\r\n\r\n"),
              HttpReplyReader::Step::Head);
}

}  // namespace
}  // namespace qor::qt
