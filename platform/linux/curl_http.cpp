/*
 * Carries out HttpTransport requests with libcurl's easy interface, one new handle per request,
 * run to completion on the calling thread. perform configures the handle from HttpOptions and runs
 * it, then turns the result into an Outcome; get reduces a failure to nullopt, and post_form
 * throws HttpError with the URL in front. Transfer is the state perform shares with the write and
 * progress callbacks through their user pointers. It lives on perform's stack for the whole of
 * curl_easy_perform.
 */
#include "platform/linux/curl_http.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace qor::linux_impl {
namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init must finish before any handle is made and must not run concurrently, so
// call_once guards it even when the first requests come from several threads at the same time.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What one transfer carries through libcurl's callbacks.
struct Transfer {
    // The progress callback reads the connect time through this handle.
    CURL* handle = nullptr;
    std::string body;
    std::size_t body_cap = 0;
    bool over_cap = false;
    std::chrono::milliseconds read_timeout{0};
    std::chrono::milliseconds reply_deadline{0};
    // Taken when perform builds the Transfer, shortly before the transfer starts. Adding libcurl's
    // connect time to it gives the moment the connection stood.
    Clock::time_point started = Clock::now();
    Clock::time_point last_activity = started;
    // The byte totals seen at the previous progress call; a change in either one counts as
    // activity.
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;
    bool stalled = false;
    bool overdue = false;
    const std::atomic<bool>* abandoned = nullptr;
    bool given_up = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // With a 16 MiB cap, a body 100 bytes short of it, and a 16 KiB chunk, the sum is over the
    // cap, so the chunk is refused. over_cap lets perform tell this write error from others.
    if (t->body.size() + n > t->body_cap) {
        t->over_cap = true;
        return 0;  // makes libcurl end the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

// The read time-out: any byte moving in either direction restarts it. The reply deadline:
// counted from the moment the connection stood, whatever moves. Time before the connection
// stands belongs to the connect time-out, not to these.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* t = static_cast<Transfer*>(user);
    // Checked before anything else, so giving up ends the exchange at any stage, even while it is
    // still connecting.
    if (t->abandoned != nullptr && t->abandoned->load()) {
        t->given_up = true;
        return 1;  // aborts the transfer
    }
    Clock::time_point now = Clock::now();
    curl_off_t connect_time = 0;
    // CONNECT_TIME_T is in microseconds and stays 0 until the connection stands.
    curl_easy_getinfo(t->handle, CURLINFO_CONNECT_TIME_T, &connect_time);
    // A connect at 200000 µs with a 30000 ms deadline aborts once now reaches started + 200 ms +
    // 30000 ms, however much data is still moving.
    if (connect_time != 0 && t->reply_deadline.count() > 0 &&
        now - (t->started + std::chrono::microseconds(connect_time)) >= t->reply_deadline) {
        t->overdue = true;
        return 1;  // aborts the transfer
    }
    // While still connecting, every call counts as activity, so the connect time-out alone governs
    // that stage and the read time-out starts only once the connection stands.
    if (connect_time == 0 || down != t->last_down || up != t->last_up) {
        t->last_down = down;
        t->last_up = up;
        t->last_activity = now;
        return 0;
    }
    // With a 30000 ms read time-out and the last change in either counter at time T, the transfer
    // is aborted at the first progress call at or after T + 30 s.
    if (t->read_timeout.count() > 0 && now - t->last_activity >= t->read_timeout) {
        t->stalled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

struct Outcome {
    bool ok = false;
    std::string body;
    std::string error;
};

Outcome perform(const std::string& url, const std::string* form_body, const HttpOptions& options,
                std::size_t body_cap) {
    init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        return {false, {}, "cannot create an HTTP client"};
    }
    CURL* c = easy.get();
    Transfer t;
    t.handle = c;
    t.body_cap = body_cap;
    t.read_timeout = std::chrono::milliseconds(options.read_timeout_ms);
    t.reply_deadline = std::chrono::milliseconds(options.reply_deadline_ms);
    // The shared_ptr in `options` keeps the flag alive for as long as the caller's options exist,
    // which covers this call.
    t.abandoned = options.abandoned.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    // curl_slist_append returns the new head of the list; releasing and then resetting keeps the
    // list owned by `headers` alone.
    auto add_header = [&headers](const std::string& h) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    };

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Addresses come from the back end's replies: nothing but plain web requests may result.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals, such as its alarm-based DNS time-outs, which cannot work
    // reliably when several threads make requests.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Together these force a new connection for each request and close it afterwards.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    // The client talks to the back end directly, whatever proxy the environment names.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout_ms));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // This lets libcurl refuse early when the server announces a larger size; on_body catches
    // bodies whose size is not announced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body_cap));
    // The progress callback is installed only when one of its three checks is active; otherwise
    // libcurl keeps its default of calling no progress function.
    if (options.read_timeout_ms > 0 || options.reply_deadline_ms > 0 || t.abandoned != nullptr) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    }
    // With both limits at 30000 ms, libcurl stops the request after 60000 ms at the latest. When
    // the connect time-out is 0, no overall limit is set.
    if (options.reply_deadline_ms > 0 && options.connect_timeout_ms > 0) {
        // libcurl's own limit on the whole request backs the callback's deadline up.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(options.connect_timeout_ms) +
                             static_cast<long>(options.reply_deadline_ms));
    }
    if (!options.user_agent.empty()) {
        curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
    }
    if (!options.accept.empty()) {
        add_header("Accept: " + options.accept);
    }
    if (options.follow_redirects) {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    }
    if (form_body != nullptr) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy the POSTFIELDS data; `form_body` stays alive because it belongs to
        // the caller for the whole call.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, form_body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(form_body->size()));
        add_header("Content-Type: application/x-www-form-urlencoded");
        add_header("Expect:");  // send the form at once; the back end never asks to continue
    }
    if (headers) {
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }

    CURLcode rc = curl_easy_perform(c);
    // The flags the callbacks set are checked before `rc`, because their aborts surface from
    // libcurl only as generic write or callback errors. The flags give the specific reason
    // instead.
    if (t.over_cap || rc == CURLE_FILESIZE_EXCEEDED) {
        return {false, {}, "the reply is larger than " + std::to_string(body_cap) + " bytes"};
    }
    if (t.given_up) {
        return {false, {}, "the caller stopped waiting"};
    }
    if (t.overdue) {
        return {false,
                {},
                "no complete reply within " + std::to_string(options.reply_deadline_ms) + " ms"};
    }
    if (t.stalled) {
        return {false, {}, "no data for " + std::to_string(options.read_timeout_ms) + " ms"};
    }
    if (rc != CURLE_OK) {
        return {false, {}, curl_easy_strerror(rc)};
    }
    long status = 0;
    // After redirects were followed, this is the status of the final reply, so a 3xx ends up here
    // only when redirects are off.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        return {false, {}, "HTTP status " + std::to_string(status)};
    }
    return {true, std::move(t.body), {}};
}

}  // namespace

// Starting libcurl here as well makes its global setup happen when the transport is built, rather
// than during the first request.
CurlHttp::CurlHttp(std::size_t body_cap) : body_cap_(body_cap) {
    init_curl_once();
}

std::optional<std::string> CurlHttp::get(const std::string& url, const HttpOptions& options) {
    Outcome out = perform(url, nullptr, options, body_cap_);
    // The error text of Outcome is dropped here; get() reports every failure as nullopt.
    if (!out.ok) {
        return std::nullopt;
    }
    return std::move(out.body);
}

std::string CurlHttp::post_form(const std::string& url, const std::string& form_body,
                                const HttpOptions& options) {
    Outcome out = perform(url, &form_body, options, body_cap_);
    if (!out.ok) {
        // The URL is put before libcurl's or perform's reason, so the message names the request
        // that failed.
        throw HttpError(url + ": " + out.error);
    }
    return std::move(out.body);
}

}  // namespace qor::linux_impl
