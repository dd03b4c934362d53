#pragma once
// Where one HTTP/1.1 request ends in the bytes received so far: the head up to its empty line,
// then a body of Content-Length bytes. Requests whose length is not given up front (chunked
// bodies) are refused; the client never sends them.

#include <cstddef>
#include <string_view>

namespace qor::backend {

struct RequestFraming {
    enum class State { incomplete, complete, refused };
    State state = State::incomplete;
    std::size_t length = 0;  // complete: bytes of the request, head and body
    int status = 0;          // refused: the status to answer with
};

RequestFraming frame_request(std::string_view received, std::size_t head_cap, std::size_t body_cap);

}  // namespace qor::backend
