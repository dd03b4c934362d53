#pragma once
// A form POST that keeps the window alive: the request runs on a worker thread while the window
// thread goes on processing its events (painting, closing, timers), the way wait_pumping waits.

#include <utility>
#include <vector>

#include "util/text.h"
#include "wire/request_helper.h"

namespace qor {

class EventLoop;

// POSTs `fields` to `address` with `read_timeout_ms` and returns the decoded body; any failure of
// the request gives an empty text. Returns once the request has ended, whatever the loop does.
text post_form_pumping(EventLoop& loop, const HttpServices& http, const text& address,
                       const std::vector<std::pair<text, text>>& fields, int read_timeout_ms);

}  // namespace qor
