#include "app/pumped_request.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"

namespace qor {

namespace {
// How long the window thread sleeps between two rounds of events: short enough that the window
// paints and answers at once, long enough not to spin.
constexpr std::chrono::milliseconds kPumpSlice{15};
}  // namespace

text post_form_pumping(EventLoop& loop, const HttpServices& http, const text& address,
                       const std::vector<std::pair<text, text>>& fields, int read_timeout_ms) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    text reply;
    // The worker lives only inside this call, so it may use the caller's values by reference.
    std::thread worker([&] {
        text body;
        try {
            body = http_post_form(http, address, fields, read_timeout_ms);
        } catch (...) {
            // Whatever went wrong, the window judges the empty reply as a failure.
        }
        {
            std::lock_guard lock(mutex);
            reply = std::move(body);
            done = true;
        }
        finished.notify_all();
    });
    for (;;) {
        // Never after the application began to quit: then only the request's own limit is left.
        if (!loop.terminating()) {
            loop.process_pending();
        }
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, kPumpSlice, [&] { return done; })) {
            break;
        }
    }
    worker.join();
    return reply;
}

}  // namespace qor
