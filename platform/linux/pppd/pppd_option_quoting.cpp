#include "platform/linux/pppd/pppd_option_quoting.h"

#include <arpa/inet.h>

#include <cctype>

namespace qor::linux_impl {

std::optional<std::string> quote_pppd_word(text_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    for (char16_t c : value) {
        if (c < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    const std::string utf8 = to_utf8(value);
    if (utf8.size() > kMaxPppdValue) {
        return std::nullopt;
    }
    std::string word = "\"";
    for (char c : utf8) {
        // Inside double quotes pppd still treats backslash as an escape; everything else,
        // white space, '#' and the other quote included, is taken literally.
        if (c == '\\' || c == '"') {
            word += '\\';
        }
        word += c;
    }
    word += '"';
    return word;
}

bool is_dotted_ipv4(std::string_view s) {
    int numbers = 0;
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t j = i;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            ++j;
        }
        const std::size_t len = j - i;
        // A leading zero makes the system resolver read the number as octal (010 is 8), so
        // the address dialled would differ from the one shown.
        if (len == 0 || len > 3 || (len > 1 && s[i] == '0') ||
            std::stoi(std::string(s.substr(i, len))) > 255) {
            return false;
        }
        ++numbers;
        if (j == s.size()) {
            break;
        }
        if (s[j] != '.') {
            return false;
        }
        i = j + 1;
    }
    return numbers == 4;
}

namespace {
bool is_host_name(std::string_view s) {
    if (s.empty() || s.size() > 253) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        const std::string_view label =
            s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

bool all_digits_and_dots(std::string_view s) {
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') {
            return false;
        }
    }
    return true;
}

bool is_name_char(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}
}  // namespace

bool is_safe_host(text_view host) {
    for (char16_t c : host) {
        if (c > 0x7e) {
            return false;
        }
    }
    const std::string s = to_utf8(host);
    // A name of digits and dots that is not a valid address would be read as one by pptp.
    if (all_digits_and_dots(s)) {
        return is_dotted_ipv4(s);
    }
    // Hexadecimal and shortened forms ("0x0a.0.0.1", "0xa000001") pass as names, yet the
    // resolver reads them as addresses: only the plain dotted form may name an address.
    in_addr parsed{};
    return is_host_name(s) && ::inet_aton(s.c_str(), &parsed) == 0;
}

bool is_safe_entry_name(text_view name) {
    if (name.empty() || name.size() > 64 || name.front() == u'.' || name.front() == u'-') {
        return false;
    }
    for (char16_t c : name) {
        if (!is_name_char(c)) {
            return false;
        }
    }
    return true;
}

bool is_plain_path(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.find("/../") != std::string_view::npos) {
        return false;
    }
    for (char c : path) {
        if (c != '/' && !is_name_char(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace qor::linux_impl
