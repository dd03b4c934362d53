/*
 * Runs each window-thread request on a worker thread while the window thread pumps events until
 * the worker reports done. wait_for blocks input with an application-wide filter, holds the event
 * loop's handlers, and starts the busy state on the active view. It then loops on processEvents
 * until the exchange is done or the wait must end. The request's result lives in shared cells that
 * the worker fills, so an abandoned worker may finish after the call has returned. Finished
 * workers are joined on the next wait and the rest in the destructor.
 */
#include "gui/window_wait_http.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <atomic>

#include "gui/qt_toolkit.h"
#include "gui/window_view.h"
#include "platform/qt/qt_event_loop.h"

namespace qor::qt {

// Shared by the window thread and its worker. done is set only after work returns, and abandoned
// is its own shared flag because options carries a copy of that pointer to the inner transport.
struct WindowWaitHttp::Exchange {
    std::function<void(const HttpOptions&)> work;
    HttpOptions options;
    std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> done{false};
};

namespace {

// Paint, move and close events are not listed, so the window still repaints while waiting and its
// title-bar close still reaches the view.
bool is_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

// Drops what the user types or clicks while a window waits for its reply: a handler started
// from there would run in the middle of the waiting one. The title bar's close is no input
// here: it ends the wait.
class InputBlock : public QObject {
public:
    // Installed on the whole application for the wait's scope only; returning true from
    // eventFilter drops the event.
    InputBlock() { qApp->installEventFilter(this); }
    ~InputBlock() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override { return is_input(event->type()); }
};

}  // namespace

WindowWaitHttp::WindowWaitHttp(HttpTransport& inner, QtEventLoop& loop, QtToolkit& toolkit)
    : inner_(inner), loop_(loop), toolkit_(toolkit) {}

// Every running exchange is first marked abandoned, so the inner transport can stop early, and
// then each worker is joined.
WindowWaitHttp::~WindowWaitHttp() {
    std::lock_guard lock(mutex_);
    for (auto& [exchange, thread] : workers_) {
        exchange->abandoned->store(true);
    }
    for (auto& [exchange, thread] : workers_) {
        thread.join();
    }
}

// Called at the start of each wait, so the list holds only unfinished workers and threads that
// ended since the last wait.
void WindowWaitHttp::join_finished() {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->first->done) {
            it->second.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool WindowWaitHttp::wait_for(const std::shared_ptr<Exchange>& exchange) {
    join_finished();
    exchange->options.abandoned = exchange->abandoned;

    // A QPointer turns null if the view is destroyed during the pump, which the loop below treats
    // as the end of a modal run.
    QPointer<WindowView> view = toolkit_.active_view();
    const bool modal = view && toolkit_.is_modal(view);
    InputBlock input_block;
    // Window timers and posted work stay held until release_handlers, so they run after the
    // waiting handler returns, as if the request had blocked.
    loop_.hold_handlers();
    if (view) {
        view->begin_busy(busy_line ? QString::fromStdU16String(busy_line()) : QString());
    }
    {
        std::lock_guard lock(mutex_);
        workers_.emplace_back(exchange, std::thread([exchange] {
                                  exchange->work(exchange->options);
                                  exchange->done = true;
                                  // Wakes the window thread's wait below.
                                  QMetaObject::invokeMethod(
                                      qApp, [] {}, Qt::QueuedConnection);
                              }));
    }
    bool answered = true;
    // processEvents sleeps until an event arrives; the worker's empty queued call is such an
    // event, so done is checked again soon after the worker finishes. Only a modal view can end
    // the wait early; a non-modal window waits for the reply unless the application is
    // terminating.
    while (!exchange->done) {
        if (loop_.terminating() || (modal && (!view || toolkit_.modal_run_ended(view)))) {
            exchange->abandoned->store(true);
            answered = false;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (view) {
        view->end_busy();
    }
    loop_.release_handlers();
    return answered;
}

std::optional<std::string> WindowWaitHttp::get(const std::string& url, const HttpOptions& options) {
    // Other threads have no window to keep painting, so they call the inner transport directly.
    if (QThread::currentThread() != qApp->thread()) {
        return inner_.get(url, options);
    }
    // Held in a shared cell because an abandoned worker still writes it after this call has
    // returned.
    auto reply = std::make_shared<std::optional<std::string>>();
    auto exchange = std::make_shared<Exchange>();
    exchange->options = options;
    exchange->work = [this, url, reply](const HttpOptions& o) { *reply = inner_.get(url, o); };
    // An abandoned wait answers like a failed request.
    if (!wait_for(exchange)) {
        return std::nullopt;
    }
    return std::move(*reply);
}

bool WindowWaitHttp::get_into(const std::string& url, const HttpOptions& options, BodyWork work) {
    if (QThread::currentThread() != qApp->thread()) {
        return HttpTransport::get_into(url, options, std::move(work));
    }
    // Written by the worker before it reports done, read here only after that.
    auto worked = std::make_shared<bool>(false);
    auto exchange = std::make_shared<Exchange>();
    exchange->options = options;
    exchange->work = [this, url, worked, work = std::move(work)](const HttpOptions& o) {
        try {
            auto body = inner_.get(url, o);
            // Nobody waits for what a closed window would have read.
            if (body && !(o.abandoned && o.abandoned->load())) {
                work(std::move(*body));
                *worked = true;
            }
        } catch (...) {
            // A failed reading counts as a failed request; nothing may leave the worker.
        }
    };
    // True only when the wait completed and the body's work ran without throwing.
    return wait_for(exchange) && *worked;
}

std::string WindowWaitHttp::post_form(const std::string& url, const std::string& form_body,
                                      const HttpOptions& options) {
    if (QThread::currentThread() != qApp->thread()) {
        return inner_.post_form(url, form_body, options);
    }
    auto reply = std::make_shared<std::string>();
    // The worker's exception is carried back and rethrown here on the window thread; an exception
    // leaving a std::thread would end the program.
    auto error = std::make_shared<std::exception_ptr>();
    auto exchange = std::make_shared<Exchange>();
    exchange->options = options;
    exchange->work = [this, url, form_body, reply, error](const HttpOptions& o) {
        try {
            *reply = inner_.post_form(url, form_body, o);
        } catch (...) {
            *error = std::current_exception();
        }
    };
    if (!wait_for(exchange)) {
        // post_form returns a string, so an abandoned wait can only be reported by throwing.
        throw HttpError(url + ": the window stopped waiting for the reply");
    }
    if (*error) {
        std::rethrow_exception(*error);
    }
    return std::move(*reply);
}

}  // namespace qor::qt
