#pragma once
// HTTP for the windows' requests. The windows wait for each reply, as their handlers are written
// to, but the window thread keeps painting while the exchange runs on a worker thread: the
// window can be moved and repainted, its input waits (clicks and keys are dropped), the busy
// cursor and a busy line show, and closing a modal window ends the wait and the exchange. Window
// timers and posted work are held back for the wait, so handlers run in the same order as if the
// request had blocked the thread. Calls from other threads go straight to the inner transport.

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "util/text.h"

namespace qor::qt {

class QtEventLoop;
class QtToolkit;

class WindowWaitHttp : public HttpTransport {
public:
    WindowWaitHttp(HttpTransport& inner, QtEventLoop& loop, QtToolkit& toolkit);
    // Gives up every exchange still running and waits for their threads.
    ~WindowWaitHttp() override;

    std::optional<std::string> get(const std::string& url, const HttpOptions& options) override;
    std::string post_form(const std::string& url, const std::string& form_body,
                          const HttpOptions& options) override;
    // The body's work runs on the exchange's worker too; a window closed meanwhile leaves it to
    // finish there on its own.
    bool get_into(const std::string& url, const HttpOptions& options, BodyWork work) override;

    // The busy line, in the interface language of the moment.
    std::function<text()> busy_line;

private:
    struct Exchange;
    // Runs `work` on a worker thread and waits with the window thread pumping; false when the
    // wait was ended before the reply (window closed, application quitting).
    bool wait_for(const std::shared_ptr<Exchange>& exchange);
    void join_finished();

    HttpTransport& inner_;
    QtEventLoop& loop_;
    QtToolkit& toolkit_;
    std::mutex mutex_;
    std::vector<std::pair<std::shared_ptr<Exchange>, std::thread>> workers_;
};

}  // namespace qor::qt
