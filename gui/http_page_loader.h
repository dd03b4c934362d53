#pragma once
// Fetches the small banner and news pages for the HTML views on a worker thread, so a slow
// account server never freezes the window; the page comes back on the window thread.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "gui/bindings.h"
#include "platform/event_loop.h"
#include "platform/http.h"
#include "platform/text_codec.h"

namespace qor::qt {

class HttpPageLoader : public PageLoader {
public:
    static constexpr int kPageTimeoutMs = 10000;

    HttpPageLoader(HttpTransport& transport, const AnsiCodec& codec, EventLoop& loop);
    // Waits for the page being fetched (bounded by the time-out); queued ones are dropped.
    ~HttpPageLoader() override;

    void load(const text& url, std::function<void(std::optional<QString> html)> done) override;

private:
    struct Job {
        text url;
        std::function<void(std::optional<QString>)> done;
    };
    void run();
    QString decode(const std::string& body) const;

    HttpTransport& transport_;
    const AnsiCodec& codec_;
    EventLoop& loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace qor::qt
