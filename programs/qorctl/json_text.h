#pragma once
// Just enough JSON for qorctl's output: quoted strings (UTF-8 passes through, control
// characters are escaped) and flat objects built field by field.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qor::ctl {

inline std::string json_quote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// {"a":"x","n":3}: fields in the order they are added.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view value) {
        return raw(key, json_quote(value));
    }
    // Without it a literal would pick the bool overload.
    JsonObject& add(std::string_view key, const char* value) {
        return add(key, std::string_view(value));
    }
    JsonObject& add(std::string_view key, std::uint64_t value) {
        return raw(key, std::to_string(value));
    }
    JsonObject& add(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    // `json`: already JSON (an array or object).
    JsonObject& raw(std::string_view key, std::string_view json) {
        body_ += (body_.empty() ? "" : ",") + json_quote(key) + ":" + std::string(json);
        return *this;
    }
    std::string str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

}  // namespace qor::ctl
