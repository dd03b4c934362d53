#include "wire/request_helper.h"

#include <string>

namespace qor {
namespace {

// The defaults of the HTTP library the back end was written against: every request it answers
// comes with this Accept header.
constexpr const char* library_accept = "text/html, */*";

// Addresses go out as the callers build them; only what cannot travel in a request line
// (characters outside printable ASCII) is percent-encoded, as UTF-8.
std::string address_to_wire(const text& address) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : to_utf8(address)) {
        if (c > 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string percent_encode(text_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : to_utf8(value)) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string form_body(const std::vector<std::pair<text, text>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) {
            body.push_back('&');
        }
        body += percent_encode(name);
        body.push_back('=');
        body += percent_encode(value);
    }
    return body;
}

// Replaces the first occurrence only; with ignore_case ASCII letters match without case.
text replace_first(text_view s, text_view from, text_view to, bool ignore_case) {
    if (from.empty()) {
        return text(s);
    }
    text hay = ignore_case ? ascii_lower(s) : text(s);
    text pat = ignore_case ? ascii_lower(from) : text(from);
    auto p = hay.find(pat);
    if (p == text::npos) {
        return text(s);
    }
    text out(s.substr(0, p));
    out.append(to);
    out.append(s.substr(p + from.size()));
    return out;
}

// The read time-out is also the longest the whole reply may take once connected: the window
// waits on every request, and a server that drips its reply would otherwise hold it without end.
// So no request holds it longer than its read time-out plus the connect time.
HttpOptions options_for(int read_timeout_ms) {
    HttpOptions options;
    options.read_timeout_ms = read_timeout_ms;
    options.reply_deadline_ms = read_timeout_ms;
    return options;
}

HttpOptions get_options(int read_timeout_ms) {
    HttpOptions options = options_for(read_timeout_ms);
    options.user_agent = "iisuser_class";
    options.accept = library_accept;
    options.follow_redirects = true;
    return options;
}

}  // namespace

text http_get(const HttpServices& http, const text& address, int read_timeout_ms) {
    try {
        auto body = http.transport.get(address_to_wire(address), get_options(read_timeout_ms));
        if (!body) {
            return {};
        }
        return http.codec.decode(*body);
    } catch (const std::exception&) {
        // A GET never reports failure; the caller sees an empty reply.
        return {};
    }
}

bool http_get_then(const HttpServices& http, const text& address, std::function<void(text)> then,
                   int read_timeout_ms) {
    // The codec lives as long as the program's transport and its workers.
    const AnsiCodec* codec = &http.codec;
    try {
        return http.transport.get_into(address_to_wire(address), get_options(read_timeout_ms),
                                       [codec, then = std::move(then)](std::string&& body) {
                                           text decoded = codec->decode(body);
                                           // Megabytes for a line list: gone before the reading
                                           // adds its own.
                                           body = std::string();
                                           then(std::move(decoded));
                                       });
    } catch (const std::exception&) {
        return false;
    }
}

text http_post_form(const HttpServices& http, const text& address,
                    const std::vector<std::pair<text, text>>& fields, int read_timeout_ms) {
    HttpOptions options = options_for(read_timeout_ms);
    options.user_agent = "Mozilla/3.0 (compatible; Indy Library)";
    options.accept = library_accept;
    // The form client hands redirects back as failures rather than re-sending the form.
    options.follow_redirects = false;
    std::string body =
        http.transport.post_form(address_to_wire(address), form_body(fields), options);
    return http.codec.decode(body);
}

template <std::size_t N>
std::array<text, N> split_fields(text_view s, text_view sep) {
    std::array<text, N> out;
    std::size_t filled = 0;
    if (sep.empty()) {
        // Nothing to cut at: the whole text is the one piece.
        out[0] = text(s);
        return out;
    }
    text_view rest = s;
    while (filled < N) {
        auto p = rest.find(sep);
        if (p == text_view::npos) {
            out[filled++] = text(rest);
            break;
        }
        if (p > 0) {
            out[filled++] = text(rest.substr(0, p));
        }
        rest.remove_prefix(p + sep.size());
    }
    return out;
}

template std::array<text, 5> split_fields<5>(text_view, text_view);
template std::array<text, 10> split_fields<10>(text_view, text_view);

text strings4::http_get(const text& address, bool store) {
    text result = qor::http_get(http_, address);
    if (store) {
        f_string = result;
    }
    return result;
}

text strings4::replace_text(text_view old_text, text_view new_text, bool store,
                            bool replace_all_flag, bool ignore_case) {
    text result = replace_all_flag ? replace_all(f_string, old_text, new_text, ignore_case)
                                   : replace_first(f_string, old_text, new_text, ignore_case);
    if (store) {
        f_string = result;
    }
    return result;
}

void strings4::open_key(text_view path, bool may_create) {
    f_key = text(path);
    key_open_ = false;
    if (!f_key.empty() && f_key.front() == u'\\') {
        f_key.erase(0, 1);
    }
    if (f_key.empty()) {
        key_open_ = true;  // the root key itself
        return;
    }
    if (store_.key_exists(f_root, f_key)) {
        key_open_ = true;
    } else if (may_create) {
        store_.create_key(f_root, f_key);
        key_open_ = true;
    }
}

text strings4::read_string(bool store) {
    text result;
    if (key_open_ || f_key.empty()) {
        auto value = store_.read(f_root, f_key, f_name);
        if (value) {
            const text* s = std::get_if<text>(&*value);
            if (s == nullptr) {
                throw StoreError("the value \"" + to_utf8(f_name) + "\" is not a text");
            }
            result = *s;
        }
    }
    if (store) {
        f_string = result;
    }
    return result;
}

bool strings4::read_bool() {
    if (!key_open_ && !f_key.empty()) {
        return false;
    }
    auto value = store_.read(f_root, f_key, f_name);
    if (!value) {
        return false;
    }
    const std::uint32_t* n = std::get_if<std::uint32_t>(&*value);
    if (n == nullptr) {
        throw StoreError("the value \"" + to_utf8(f_name) + "\" is not a number");
    }
    return *n != 0;
}

// A key that could not be opened is never written in its stead: the value would land
// somewhere no reader looks.
static void require_open(bool key_open, const text& key) {
    if (!key_open && !key.empty()) {
        throw StoreError("the key \"" + to_utf8(key) + "\" is not open");
    }
}

void strings4::write_string(const text& value) {
    require_open(key_open_, f_key);
    store_.write(f_root, f_key, f_name, StoreValue{value});
}

void strings4::write_bool(bool value) {
    require_open(key_open_, f_key);
    store_.write(f_root, f_key, f_name, StoreValue{std::uint32_t{value ? 1u : 0u}});
}

bool strings4::value_exists(text_view name) {
    if (!key_open_ && !f_key.empty()) {
        return false;
    }
    return store_.read(f_root, f_key, name).has_value();
}

}  // namespace qor
