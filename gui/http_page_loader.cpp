/*
 * Queues page requests from the window thread and serves them one at a time on a single worker
 * thread, which fetches each URL with the page time-out, decodes the body and posts the completion
 * back through the event loop. The mutex guards the job queue and the stopping flag. The
 * destructor sets the flag, empties the queue, wakes the worker and joins it, so a fetch already
 * running is finished but its result is never posted.
 */
#include "gui/http_page_loader.h"

#include <algorithm>
#include <cctype>

namespace qor::qt {

HttpPageLoader::HttpPageLoader(HttpTransport& transport, const AnsiCodec& codec, EventLoop& loop)
    : transport_(transport), codec_(codec), loop_(loop), worker_([this] { run(); }) {}

HttpPageLoader::~HttpPageLoader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void HttpPageLoader::load(const text& url, std::function<void(std::optional<QString> html)> done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({url, std::move(done)});
    }
    wake_.notify_one();
}

QString HttpPageLoader::decode(const std::string& body) const {
    // Pages say their character set in a meta tag when it is not the account server's usual
    // ANSI code page.
    std::string head = body.substr(0, 1024);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head.find("charset=utf-8") != std::string::npos ||
        head.find("charset=\"utf-8\"") != std::string::npos) {
        return QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
    }
    return QString::fromStdU16String(codec_.decode(body));
}

void HttpPageLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The predicate guards against spurious wake-ups; a stop request wins over any job
            // still queued.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        HttpOptions options;
        options.read_timeout_ms = kPageTimeoutMs;
        options.connect_timeout_ms = kPageTimeoutMs;
        // The blocking fetch runs outside the lock, so load can keep queueing while it waits.
        const auto body = transport_.get(to_utf8(job.url), options);
        std::optional<QString> html;
        if (body) {
            html = decode(*body);
        }
        {
            std::lock_guard lock(mutex_);
            // Checked again after the fetch, so a loader being destroyed posts no callback.
            if (stopping_) {
                return;
            }
        }
        // `done` gets an empty optional when the transport returned no body.
        loop_.post([done = std::move(job.done), html = std::move(html)] { done(html); });
    }
}

}  // namespace qor::qt
