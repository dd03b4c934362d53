// The HTTP client choice, measured whole process: the bare window of bare_chinese_window, which
// after its first paint runs the login's three exchanges (discovery, account check, line list)
// through one HTTP library, built once with libcurl (QOR_HTTP_CURL), once with Qt's network
// module's access manager (QOR_HTTP_QT) and once with a plain blocking socket of that module
// (QOR_HTTP_QT_SOCKET: the least a client over the module can load and hold). Beside the bare
// window itself, the figures show what each library adds to the start (loading it), to resident
// memory, and how long its exchanges take. QOR_BENCH_PAGES names the back end's page folder,
// QOR_BENCH_LIST_QUERY the line list's query.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "launch_clock.h"

#if defined(QOR_HTTP_CURL)
#include <curl/curl.h>
#elif defined(QOR_HTTP_QT)
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#elif defined(QOR_HTTP_QT_SOCKET)
#include <QTcpSocket>
#include <QUrl>
#endif

namespace {

#if defined(QOR_HTTP_CURL)
std::size_t keep(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One handle for the three, as a client that reuses its connection would.
std::size_t exchange(const std::string& url, const char* form) {
    static CURL* curl = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return curl_easy_init();
    }();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form);
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    return curl_easy_perform(curl) == CURLE_OK ? body.size() : 0;
}
#elif defined(QOR_HTTP_QT)
std::size_t exchange(const std::string& url, const char* form) {
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(10000);
    QNetworkReply* reply;
    if (form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager->post(request, QByteArray(form));
    } else {
        reply = manager->get(request);
    }
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    wait.exec();
    const auto size = reply->error() == QNetworkReply::NoError ? reply->readAll().size() : 0;
    reply->deleteLater();
    return static_cast<std::size_t>(size);
}
#elif defined(QOR_HTTP_QT_SOCKET)
// HTTP/1.0 over a blocking socket, the reply read until the server closes: the body's size is
// the reply's less its head.
std::size_t exchange(const std::string& url, const char* form) {
    const QUrl parsed(QString::fromStdString(url));
    QTcpSocket socket;
    socket.connectToHost(parsed.host(), static_cast<quint16>(parsed.port(80)));
    if (!socket.waitForConnected(10000)) {
        return 0;
    }
    QByteArray request = (form ? "POST " : "GET ") +
                         parsed.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) +
                         " HTTP/1.0\r\nHost: " + parsed.authority().toUtf8() + "\r\n";
    if (form) {
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   QByteArray::number(qstrlen(form)) + "\r\n\r\n" + form;
    } else {
        request += "\r\n";
    }
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(10000)) {
        reply += socket.readAll();
    }
    reply += socket.readAll();
    const auto head_end = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/1.1 200") || head_end < 0) {
        return 0;
    }
    return static_cast<std::size_t>(reply.size() - head_end - 4);
}
#endif

void run_exchanges() {
    const std::string pages = qgetenv("QOR_BENCH_PAGES").toStdString();
    const std::string list_query = qgetenv("QOR_BENCH_LIST_QUERY").toStdString();
    const double begin = qor::bench::wall_ms();
    const auto discovery = exchange(pages + "/netcheckqor66.php", nullptr);
    const auto account = exchange(pages + "/usercheckqor66.php", "UserID=bench&Upassword=bench123");
    const auto list = exchange(pages + "/vpnlistqor66.php?" + list_query, nullptr);
    std::printf("exchanges_ms=%.2f\n", qor::bench::wall_ms() - begin);
    std::printf("list_bytes=%zu\n", discovery > 0 && account > 0 ? list : 0);
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            std::printf("start_ms=%.2f\n", qor::bench::ms_since_launch());
            QTimer::singleShot(0, [] {
                run_exchanges();
                QTimer::singleShot(1000, [] {
                    std::printf("rss_kib=%ld\n", qor::bench::resident_kib());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(797, 513);
    const QString texts =
        QStringLiteral("栎桥IP代理 6.6 用户名 密码 登录 香港线路 在线率 延时 支持");
    auto* regular = new QLabel(texts, &window);
    regular->move(10, 10);
    auto* bold = new QLabel(QStringLiteral("<b>") + texts + QStringLiteral("</b>"), &window);
    bold->move(10, 40);
    FirstPaint first_paint;
    window.installEventFilter(&first_paint);
    window.show();
    return QApplication::exec();
}
