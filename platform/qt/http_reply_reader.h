#pragma once
// Reads one HTTP/1.x reply as it arrives over a socket: the head, then the body framed by its
// length, by chunks, or by the end of the connection. Interim replies (1xx) are skipped. A body
// over the cap, two different lengths or a head that is not HTTP make the reply broken; a
// connection that ends before the framing says the body is complete leaves it incomplete.

#include <QByteArray>
#include <cstddef>
#include <string>

namespace qor::qt {

class HttpReplyReader {
public:
    enum class Step { More, Head, Done, Broken };

    explicit HttpReplyReader(std::size_t body_cap) : body_cap_(body_cap) {}

    // Takes what arrived. Head: the head of the final reply is read (status and headers are
    // known; feed() goes on with the body). Done: the whole reply is read. Broken: not HTTP,
    // or a body over the cap (over_cap()).
    Step feed(const QByteArray& data);

    // The connection ended: complete only if the body runs until the end.
    bool closed_complete() const { return state_ == State::Done || state_ == State::UntilClose; }
    bool head_done() const { return head_done_; }
    bool over_cap() const { return over_cap_; }
    int status() const { return status_; }
    const QByteArray& location() const { return location_; }
    std::string& body() { return body_; }

private:
    static constexpr qsizetype kHeadCap = 64 * 1024;
    enum class State { Head, Sized, ChunkSize, ChunkData, Trailer, UntilClose, Done };

    bool parse_head(const QByteArray& head);

    bool keep(const QByteArray& data);

    std::size_t body_cap_;
    State state_ = State::Head;
    QByteArray pending_;
    qint64 remaining_ = 0;
    int status_ = 0;
    bool head_done_ = false;
    bool over_cap_ = false;
    QByteArray location_;
    std::string body_;
};

}  // namespace qor::qt
