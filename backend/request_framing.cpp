/*
 * Decides from the bytes received so far whether a connection holds a complete request, needs more
 * bytes, or must be refused with a status. It finds the end of the head, checks the head and the
 * declared body against their caps, and reads only Transfer-Encoding and Content-Length, leaving
 * everything else to the parser that later gets the framed bytes.
 */
#include "backend/request_framing.h"

#include <cctype>
#include <optional>

namespace qor::backend {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// The value of the first header called `name` in the head (request line excluded).
std::optional<std::string_view> header(std::string_view head, std::string_view name) {
    // Starts after the first line feed, skipping the request line; header names match
    // case-insensitively and whitespace around name and value is trimmed.
    std::size_t line_start = head.find('\n');
    while (line_start != std::string_view::npos && line_start + 1 < head.size()) {
        const std::size_t begin = line_start + 1;
        const std::size_t end = head.find('\n', begin);
        const std::string_view line = head.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && same_name(trim(line.substr(0, colon)), name)) {
            return trim(line.substr(colon + 1));
        }
        line_start = end;
    }
    return std::nullopt;
}

}  // namespace

RequestFraming frame_request(std::string_view received, std::size_t head_cap,
                             std::size_t body_cap) {
    using State = RequestFraming::State;
    std::size_t head_length = 0;
    if (auto crlf = received.find("\r\n\r\n"); crlf != std::string_view::npos) {
        head_length = crlf + 4;
    }
    // Bare line feeds end a head too; the parser behind answers such a request with 400.
    if (auto lf = received.find("\n\n");
        lf != std::string_view::npos && (head_length == 0 || lf + 2 < head_length)) {
        head_length = lf + 2;
    }
    if (head_length == 0) {
        // With no terminator yet, more than head_cap bytes can never become an acceptable head, so
        // refuse with 431 instead of waiting.
        if (received.size() > head_cap) {
            return {State::refused, 0, 431};
        }
        return {};
    }
    if (head_length > head_cap) {
        return {State::refused, 0, 431};
    }
    const std::string_view head = received.substr(0, head_length);
    if (auto coding = header(head, "Transfer-Encoding");
        coding && !same_name(*coding, "identity")) {
        return {State::refused, 0, 411};
    }
    std::size_t body_length = 0;
    if (auto length = header(head, "Content-Length")) {
        if (length->empty() || length->find_first_not_of("0123456789") != std::string_view::npos) {
            // Not a length at all: the parser behind answers the head with its own refusal.
            return {State::complete, head_length, 0};
        }
        // At most nine digits keeps the value below 10^9, so the accumulation below cannot
        // overflow size_t; longer values are refused as too large.
        if (length->size() > 9) {
            return {State::refused, 0, 413};
        }
        for (char c : *length) {
            body_length = body_length * 10 + static_cast<std::size_t>(c - '0');
        }
    }
    if (body_length > body_cap) {
        return {State::refused, 0, 413};
    }
    if (received.size() < head_length + body_length) {
        return {};
    }
    return {State::complete, head_length + body_length, 0};
}

}  // namespace qor::backend
