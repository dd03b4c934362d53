/*
 * Incremental HTTP/1.x reply parser whose state persists across feed() calls in `pending_`,
 * `state_` and `remaining_`. feed appends bytes and moves from Head to Sized,
 * ChunkSize/ChunkData/Trailer or UntilClose, and finally to Done. It returns Head once, so the
 * caller can read the status and headers before the body. parse_head chooses the framing from the
 * head. keep appends body bytes, enforcing the cap.
 */
#include "platform/qt/http_reply_reader.h"

#include <QList>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace qor::qt {

HttpReplyReader::Step HttpReplyReader::feed(const QByteArray& data) {
    // Most of a large body comes in pieces that are all body: they go to it without a copy
    // through the pending bytes.
    if (pending_.isEmpty() &&
        (state_ == State::UntilClose || (state_ == State::Sized && data.size() <= remaining_))) {
        if (!keep(data)) {
            return Step::Broken;
        }
        if (state_ == State::Sized) {
            remaining_ -= data.size();
            if (remaining_ == 0) {
                state_ = State::Done;
                return Step::Done;
            }
        }
        return Step::More;
    }
    pending_.append(data);
    // States that consume a line `continue`, so the rest of `pending_` is handled in the same call
    // until a state needs more bytes or has a step to report.
    for (;;) {
        switch (state_) {
            case State::Head: {
                const auto end = pending_.indexOf("\r\n\r\n");
                if (end < 0) {
                    // Without a blank line yet, more than 64 KiB of unterminated head is Broken;
                    // anything less waits for more bytes.
                    return pending_.size() > kHeadCap ? Step::Broken : Step::More;
                }
                if (!parse_head(pending_.left(end))) {
                    return Step::Broken;
                }
                // Adding 4 drops the blank-line separator, so `pending_` now starts with the body
                // or the next head.
                pending_.remove(0, end + 4);
                if (status_ >= 100 && status_ < 200) {
                    // parse_head left the state at Head for a 1xx reply, so the next head is read
                    // from the same bytes.
                    continue;  // an interim reply; the real one follows
                }
                // Set only for the final head, never for an interim one.
                head_done_ = true;
                return Step::Head;
            }
            case State::Sized: {
                // With 100 bytes remaining and 30 pending, 30 are kept and 70 remain. Bytes beyond
                // the body stay in `pending_`.
                const auto take = std::min<qsizetype>(pending_.size(), remaining_);
                if (!keep(pending_.left(take))) {
                    return Step::Broken;
                }
                pending_.remove(0, take);
                remaining_ -= take;
                if (remaining_ == 0) {
                    state_ = State::Done;
                    return Step::Done;
                }
                return Step::More;
            }
            case State::ChunkSize: {
                const auto end = pending_.indexOf("\r\n");
                if (end < 0) {
                    return pending_.size() > kHeadCap ? Step::Broken : Step::More;
                }
                QByteArray line = pending_.left(end);
                pending_.remove(0, end + 2);
                // Chunk extensions after ';' are dropped, so "1a;x=y" is read as 0x1a = 26 bytes.
                if (const auto semicolon = line.indexOf(';'); semicolon >= 0) {
                    line.truncate(semicolon);
                }
                bool ok = false;
                // Parsed as hexadecimal. An empty line, non-hex digits or an overflow sets `ok`
                // false.
                remaining_ = line.trimmed().toLongLong(&ok, 16);
                if (!ok || remaining_ < 0) {
                    return Step::Broken;
                }
                // A zero-size chunk ends the data, and trailer lines follow.
                state_ = remaining_ == 0 ? State::Trailer : State::ChunkData;
                continue;
            }
            case State::ChunkData: {
                if (remaining_ > 0) {
                    const auto take = std::min<qsizetype>(pending_.size(), remaining_);
                    if (!keep(pending_.left(take))) {
                        return Step::Broken;
                    }
                    pending_.remove(0, take);
                    remaining_ -= take;
                }
                // After a chunk's data, the parser waits until both bytes of its CRLF have
                // arrived.
                if (remaining_ > 0 || pending_.size() < 2) {
                    return Step::More;
                }
                // Anything but CRLF right after the data means the stated chunk size was wrong.
                if (!pending_.startsWith("\r\n")) {
                    return Step::Broken;
                }
                pending_.remove(0, 2);
                state_ = State::ChunkSize;
                continue;
            }
            case State::Trailer: {
                const auto end = pending_.indexOf("\r\n");
                if (end < 0) {
                    return pending_.size() > kHeadCap ? Step::Broken : Step::More;
                }
                pending_.remove(0, end + 2);
                // An empty line ends the trailers; any other trailer line is discarded.
                if (end == 0) {
                    state_ = State::Done;
                    return Step::Done;
                }
                continue;
            }
            // The body runs until the connection ends, so everything is kept and only
            // closed_complete() judges completeness.
            case State::UntilClose:
                if (!keep(pending_)) {
                    return Step::Broken;
                }
                pending_.clear();
                return Step::More;
            // Once the reply is Done, later bytes are ignored.
            case State::Done:
                return Step::Done;
        }
    }
}

bool HttpReplyReader::parse_head(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // For example, "HTTP/1.1 200 OK" splits into three words. Trimming removes the '\r' left after
    // splitting on '\n'.
    const QList<QByteArray> status_line = lines.first().trimmed().split(' ');
    bool ok = false;
    if (status_line.size() < 2 || !status_line[0].startsWith("HTTP/1.")) {
        return false;
    }
    status_ = status_line[1].toInt(&ok);
    // The status code must fall in 100–999.
    if (!ok || status_ < 100 || status_ > 999) {
        return false;
    }
    std::optional<qint64> length;
    bool chunked = false;
    // The location is cleared for each head, so an interim reply's Location does not carry over.
    location_.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        // Lines with no colon, or with a colon first, are skipped.
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 n = value.toLongLong(&ok);
            // Two different lengths leave the body's end unknown.
            if (!ok || n < 0 || (length && *length != n)) {
                return false;
            }
            length = n;
        } else if (name == "transfer-encoding") {
            // A later Transfer-Encoding line overrides an earlier one.
            chunked = value.toLower().contains("chunked");
        } else if (name == "location") {
            location_ = value;
        }
    }
    // 1xx, 204 and 304 replies carry no body. A 1xx goes back to Head for the next head, and the
    // others are Done at once. Chunked framing wins over a length.
    if (status_ < 200 || status_ == 204 || status_ == 304) {
        state_ = status_ < 200 ? State::Head : State::Done;
    } else if (chunked) {
        state_ = State::ChunkSize;
    } else if (length) {
        remaining_ = *length;
        // A declared length over the cap is refused up front only for 2xx. Bodies with other
        // statuses are still capped by keep as they arrive.
        if (static_cast<std::uint64_t>(*length) > body_cap_ && status_ >= 200 && status_ <= 299) {
            over_cap_ = true;
            return false;
        }
        // For a zero length, feed still returns Head first, and the state is already Done.
        state_ = *length == 0 ? State::Done : State::Sized;
        // A line list is megabytes: grown by doubling, its body would be copied and its fresh
        // pages touched about twice over while it arrives.
        body_.reserve(static_cast<std::size_t>(*length));
    } else {
        // With neither a length nor chunking, the body runs until the connection closes.
        state_ = State::UntilClose;
    }
    return true;
}

bool HttpReplyReader::keep(const QByteArray& data) {
    // With 90 bytes kept, a cap of 100 and a 20-byte piece, the piece is refused and none of it is
    // kept.
    if (body_.size() + static_cast<std::size_t>(data.size()) > body_cap_) {
        over_cap_ = true;
        return false;
    }
    body_.append(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

}  // namespace qor::qt
