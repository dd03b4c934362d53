#pragma once
// The request helper: a text buffer with the operations the rest of the client uses on it:
// HTTP GET into the buffer, splitting into a fixed number of fields, text replacement, and
// access to the settings store. Each caller makes its own instance; it holds no shared state.

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/http.h"
#include "platform/settings_store.h"
#include "platform/text_codec.h"
#include "util/text.h"

namespace qor {

// What a request needs of the platform; the application object owns the real ones.
struct HttpServices {
    HttpTransport& transport;
    const AnsiCodec& codec;
};

// GET with a fresh client: read time-out 30000 ms, user agent "iisuser_class", redirects
// followed. The read time-out also bounds the whole reply once connected (both requests). The body
// of a 2xx reply decoded from the ANSI code page; empty on any failure.
text http_get(const HttpServices& http, const text& address, int read_timeout_ms = 30000);

// http_get whose decoded body goes to `then` on the thread that ran the exchange (see
// HttpTransport::get_into), so that a large reply is decoded and read off a waiting window
// thread. True once `then` has run; false on any failure, when the caller stopped waiting (then
// `then` may still run: it must own what it writes to) or when `then` threw.
bool http_get_then(const HttpServices& http, const text& address, std::function<void(text)> then,
                   int read_timeout_ms = 30000);

// Form POST of name=value fields (values percent-encoded as UTF-8), content type
// "application/x-www-form-urlencoded", user agent "Mozilla/3.0 (compatible; Indy Library)",
// accept "text/html, */*", with the caller's read time-out. Returns the decoded body; throws
// HttpError on any failure.
text http_post_form(const HttpServices& http, const text& address,
                    const std::vector<std::pair<text, text>>& fields, int read_timeout_ms);

// Cuts `s` at `sep`: empty pieces before a separator are dropped, the rest after the last
// separator is always the last piece; the first N pieces fill the outputs.
template <std::size_t N>
std::array<text, N> split_fields(text_view s, text_view sep);

class strings4 {
public:
    strings4(const HttpServices& http, SettingsStore& store) : http_(http), store_(store) {}

    void set_text(text value) { f_string = std::move(value); }
    const text& get_text() const { return f_string; }

    text http_get(const text& address, bool store);
    std::array<text, 5> split5(text_view sep) const { return split_fields<5>(f_string, sep); }
    std::array<text, 10> split10(text_view sep) const { return split_fields<10>(f_string, sep); }
    text replace_text(text_view old_text, text_view new_text, bool store, bool replace_all_flag,
                      bool ignore_case);

    // Settings store access. Errors of the store (StoreError) reach the caller.
    void set_root(RootKey root) { f_root = root; }
    void open_key(text_view path, bool may_create);
    void set_value_name(text_view name) { f_name = text(name); }
    text read_string(bool store);
    bool read_bool();
    void write_string(const text& value);
    void write_bool(bool value);
    bool value_exists(text_view name);

private:
    const HttpServices& http_;
    SettingsStore& store_;
    text f_string;
    RootKey f_root = RootKey::CurrentUser;
    text f_key;
    text f_name;
    bool key_open_ = false;
};

}  // namespace qor
