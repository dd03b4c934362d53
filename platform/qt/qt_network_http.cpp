#include "platform/qt/qt_network_http.h"

#include "platform/qt/http_reply_reader.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>

namespace qor::qt {
namespace {

using Clock = std::chrono::steady_clock;

// How often a running exchange looks at its clocks and at whether its caller gave up.
constexpr int kCheckIntervalMs = 20;
// The redirects followed before a chain counts as a loop: as many as libcurl is allowed.
constexpr int kMaxRedirects = 15;
// The most the socket takes from the kernel at a time. Unbounded, it would read whatever had
// piled up into a fresh buffer each time (most of a megabyte while the window thread was busy),
// and on a virtual machine every fresh page costs a trap.
constexpr qint64 kReadPiece = 256 * 1024;

struct Outcome {
    bool ok = false;
    std::string body;
    std::string error;
};

// One request, shared by the calling thread (which waits for `done`) and the network thread.
struct Exchange {
    QUrl url;
    std::optional<QByteArray> form_body;
    HttpOptions options;
    std::size_t body_cap = 0;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Outcome outcome;

    // The first word is the last: a time-out that aborts the reply is not overwritten by the
    // error the abort then reports.
    void finish(Outcome result) {
        {
            std::lock_guard lock(mutex);
            if (done) {
                return;
            }
            outcome = std::move(result);
            done = true;
        }
        finished.notify_all();
    }
    bool is_done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

Outcome failure(std::string error) {
    return {false, {}, std::move(error)};
}

// Addresses come from the back end's replies: nothing but plain HTTP requests may result, and a
// line break in one must not become a header of its own.
std::optional<QUrl> web_address(const std::string& url) {
    for (const unsigned char c : url) {
        if (c < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().toLower() != u"http" || parsed.host().isEmpty()) {
        return std::nullopt;
    }
    return parsed;
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs one exchange on the network thread, redirects included: connects, sends the request,
// reads the reply, keeps its clocks and ends it on a time-out or when the caller gave up.
class ExchangeRun : public QObject {
public:
    explicit ExchangeRun(std::shared_ptr<Exchange> exchange) : exchange_(std::move(exchange)) {
        clock_.setInterval(kCheckIntervalMs);
        connect(&clock_, &QTimer::timeout, this, [this] { check_clocks(); });
        clock_.start();
        open(exchange_->url, exchange_->form_body);
    }

private:
    void open(const QUrl& url, std::optional<QByteArray> form_body) {
        if (url.scheme().toLower() != u"http") {
            // Plain HTTP is all the back end speaks; nothing is sent where it could be read
            // as something else.
            end(failure("only http:// addresses are fetched: " + url.toString().toStdString()));
            return;
        }
        url_ = url;
        form_body_ = std::move(form_body);
        reader_ = std::make_unique<HttpReplyReader>(exchange_->body_cap);
        socket_ = std::make_unique<QTcpSocket>();
        socket_->setProxy(QNetworkProxy::NoProxy);
        socket_->setReadBufferSize(kReadPiece);
        QTcpSocket* socket = socket_.get();
        connect(socket, &QTcpSocket::connected, this, [this] {
            if (!connected_at_) {
                connected_at_ = Clock::now();
            }
            moved();
            socket_->write(request());
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { moved(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { on_data(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { on_closed(); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError) {
                on_closed();
            } else {
                end(failure(socket_->errorString().toStdString()));
            }
        });
        socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }

    QByteArray request() const {
        const HttpOptions& options = exchange_->options;
        QByteArray target =
            url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty()) {
            target = "/";
        }
        QByteArray text =
            (form_body_ ? "POST " : "GET ") + target + " HTTP/1.1\r\nHost: " +
            url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() + "\r\n";
        if (!options.user_agent.empty()) {
            text += "User-Agent: " + QByteArray::fromStdString(options.user_agent) + "\r\n";
        }
        text += "Accept: " +
                (options.accept.empty() ? QByteArray("*/*")
                                        : QByteArray::fromStdString(options.accept)) +
                "\r\n";
        // A fresh connection for each request, closed after it, as the client has always made
        // them.
        text += "Connection: close\r\n";
        if (form_body_) {
            text += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    QByteArray::number(form_body_->size()) + "\r\n\r\n" + *form_body_;
        } else {
            text += "\r\n";
        }
        return text;
    }

    void moved() { last_activity_ = Clock::now(); }

    void on_data() {
        moved();
        if (exchange_->is_done() || !reader_) {
            return;
        }
        // Read into one buffer kept for the whole reply: readAll() would hand over a fresh
        // allocation for every piece, each of whose pages the kernel must first fault in.
        const qint64 available = socket_->bytesAvailable();
        if (chunk_.size() < available) {
            chunk_.resize(available);
        }
        const qint64 got = socket_->read(chunk_.data(), available);
        if (got <= 0) {
            return;
        }
        act_on(reader_->feed(QByteArray::fromRawData(chunk_.constData(), got)));
    }

    void act_on(HttpReplyReader::Step step) {
        switch (step) {
            case HttpReplyReader::Step::More:
                return;
            case HttpReplyReader::Step::Head:
                after_head();
                return;
            case HttpReplyReader::Step::Done:
                complete();
                return;
            case HttpReplyReader::Step::Broken:
                broken();
                return;
        }
    }

    // The status decides before the body comes: a redirect is followed, an error status ends
    // the exchange, a success reads on.
    void after_head() {
        const int status = reader_->status();
        if (exchange_->options.follow_redirects && is_redirect(status)) {
            follow(status);
            return;
        }
        if (status < 200 || status > 299) {
            end(failure("HTTP status " + std::to_string(status)));
            return;
        }
        // What came with the head may already be the whole body (the head is never seen again).
        act_on(reader_->feed({}));
    }

    void follow(int status) {
        if (++redirects_ > kMaxRedirects) {
            end(failure("more than " + std::to_string(kMaxRedirects) + " redirects"));
            return;
        }
        const QUrl next = url_.resolved(QUrl::fromEncoded(reader_->location()));
        if (reader_->location().isEmpty() || !next.isValid()) {
            end(failure("HTTP status " + std::to_string(status) + " without a usable address"));
            return;
        }
        // As browsers do: a form posted to a moved page is not posted again, except where the
        // status asks to keep the method.
        std::optional<QByteArray> body =
            (status == 307 || status == 308) ? form_body_ : std::nullopt;
        drop_socket();
        open(next, std::move(body));
    }

    void complete() { end({true, std::move(reader_->body()), {}}); }

    void broken() {
        if (reader_->over_cap()) {
            end(failure("the reply is larger than " + std::to_string(exchange_->body_cap) +
                        " bytes"));
        } else {
            end(failure("the server's reply is not HTTP"));
        }
    }

    void on_closed() {
        if (exchange_->is_done() || !reader_) {
            return;
        }
        if (socket_->bytesAvailable() > 0) {
            on_data();
            if (exchange_->is_done()) {
                return;
            }
        }
        if (!reader_->head_done()) {
            end(failure("the server closed the connection without a reply"));
        } else if (reader_->closed_complete()) {
            complete();
        } else {
            end(failure("the server closed the connection before the reply was complete"));
        }
    }

    // The read time-out: any byte moving in either direction restarts it. The reply deadline:
    // counted from the moment the connection stood, whatever moves. Time before that belongs
    // to the connect time-out.
    void check_clocks() {
        const HttpOptions& options = exchange_->options;
        if (options.abandoned && options.abandoned->load()) {
            end(failure("the caller stopped waiting"));
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!connected_at_) {
            if (options.connect_timeout_ms > 0 &&
                now - started_ >= std::chrono::milliseconds(options.connect_timeout_ms)) {
                end(failure("no connection within " + std::to_string(options.connect_timeout_ms) +
                            " ms"));
            }
            return;
        }
        if (options.reply_deadline_ms > 0 &&
            now - *connected_at_ >= std::chrono::milliseconds(options.reply_deadline_ms)) {
            end(failure("no complete reply within " + std::to_string(options.reply_deadline_ms) +
                        " ms"));
            return;
        }
        if (options.read_timeout_ms > 0 &&
            now - last_activity_ >= std::chrono::milliseconds(options.read_timeout_ms)) {
            end(failure("no data for " + std::to_string(options.read_timeout_ms) + " ms"));
        }
    }

    void drop_socket() {
        if (socket_) {
            socket_->disconnect(this);
            socket_->abort();
            // It may be inside one of its own signals.
            socket_.release()->deleteLater();
        }
        reader_.reset();
    }

    // The first word is the last; the run then goes away.
    void end(Outcome outcome) {
        if (ended_) {
            return;
        }
        ended_ = true;
        exchange_->finish(std::move(outcome));
        clock_.stop();
        drop_socket();
        deleteLater();
    }

    std::shared_ptr<Exchange> exchange_;
    QUrl url_;
    std::optional<QByteArray> form_body_;
    std::unique_ptr<QTcpSocket> socket_;
    std::unique_ptr<HttpReplyReader> reader_;
    QByteArray chunk_;
    int redirects_ = 0;
    bool ended_ = false;
    QTimer clock_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point last_activity_ = started_;
    std::optional<Clock::time_point> connected_at_;
};

}  // namespace

class QtNetworkHttp::NetworkThread {
public:
    NetworkThread() {
        thread_.setObjectName(QStringLiteral("http"));
        thread_.start();
        anchor_.moveToThread(&thread_);
    }
    ~NetworkThread() {
        QThread* owner = QThread::currentThread();
        QMetaObject::invokeMethod(
            &anchor_, [this, owner] { anchor_.moveToThread(owner); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // The run lives on the network thread, made there, and deletes itself when it ends.
    void start(std::shared_ptr<Exchange> exchange) {
        QMetaObject::invokeMethod(
            &anchor_, [exchange] { new ExchangeRun(exchange); }, Qt::QueuedConnection);
    }

private:
    QThread thread_;
    // Carries the calls over to the network thread.
    QObject anchor_;
};

QtNetworkHttp::QtNetworkHttp(std::size_t body_cap) : body_cap_(body_cap) {}

QtNetworkHttp::~QtNetworkHttp() = default;

QtNetworkHttp::NetworkThread& QtNetworkHttp::network() {
    std::lock_guard lock(mutex_);
    if (!thread_) {
        thread_ = std::make_unique<NetworkThread>();
    }
    return *thread_;
}

namespace {

Outcome wait_for(const std::shared_ptr<Exchange>& exchange) {
    std::unique_lock lock(exchange->mutex);
    exchange->finished.wait(lock, [&] { return exchange->done; });
    return std::move(exchange->outcome);
}

}  // namespace

std::optional<std::string> QtNetworkHttp::get(const std::string& url, const HttpOptions& options) {
    const auto address = web_address(url);
    if (!address) {
        return std::nullopt;
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->url = *address;
    exchange->options = options;
    exchange->body_cap = body_cap_;
    network().start(exchange);
    Outcome outcome = wait_for(exchange);
    if (!outcome.ok) {
        return std::nullopt;
    }
    return std::move(outcome.body);
}

std::string QtNetworkHttp::post_form(const std::string& url, const std::string& form_body,
                                     const HttpOptions& options) {
    const auto address = web_address(url);
    if (!address) {
        throw HttpError(url + ": not a web address");
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->url = *address;
    exchange->form_body = QByteArray::fromStdString(form_body);
    exchange->options = options;
    exchange->body_cap = body_cap_;
    network().start(exchange);
    Outcome outcome = wait_for(exchange);
    if (!outcome.ok) {
        throw HttpError(url + ": " + outcome.error);
    }
    return std::move(outcome.body);
}

}  // namespace qor::qt
