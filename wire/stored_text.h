#pragma once
// A piece of text as a compact store keeps it: one byte a character when every character of it
// fits in a byte (the line list's addresses, rates and codes always do), UTF-16 otherwise. Read
// it by code unit, or copy it out as text.

#include <cstddef>
#include <cstdint>

#include "util/text.h"

namespace qor {

class StoredText {
public:
    StoredText() = default;
    StoredText(const char* narrow, std::size_t size)
        : data_(narrow), size_(static_cast<std::uint32_t>(size)), wide_(false) {}
    explicit StoredText(text_view wide)
        : data_(wide.data()), size_(static_cast<std::uint32_t>(wide.size())), wide_(true) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char16_t operator[](std::size_t i) const {
        return wide_ ? static_cast<const char16_t*>(data_)[i]
                     : static_cast<char16_t>(
                           static_cast<unsigned char>(static_cast<const char*>(data_)[i]));
    }
    std::size_t find(char16_t c, std::size_t from = 0) const {
        for (std::size_t i = from; i < size_; ++i) {
            if ((*this)[i] == c) {
                return i;
            }
        }
        return text_view::npos;
    }
    StoredText substr(std::size_t pos, std::size_t n = text_view::npos) const {
        if (pos > size_) {
            pos = size_;
        }
        if (n > size_ - pos) {
            n = size_ - pos;
        }
        StoredText out = *this;
        out.data_ = wide_ ? static_cast<const void*>(static_cast<const char16_t*>(data_) + pos)
                          : static_cast<const void*>(static_cast<const char*>(data_) + pos);
        out.size_ = static_cast<std::uint32_t>(n);
        return out;
    }
    text to_text() const {
        if (wide_) {
            return text(static_cast<const char16_t*>(data_), size_);
        }
        text out(size_, u'\0');
        for (std::size_t i = 0; i < size_; ++i) {
            out[i] = (*this)[i];
        }
        return out;
    }
    // Orders by code units, as comparing the texts would.
    int compare(const StoredText& other) const {
        const std::size_t n = size_ < other.size_ ? size_ : other.size_;
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t a = (*this)[i];
            const char16_t b = other[i];
            if (a != b) {
                return a < b ? -1 : 1;
            }
        }
        return size_ == other.size_ ? 0 : (size_ < other.size_ ? -1 : 1);
    }

    friend bool operator==(const StoredText& a, text_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

private:
    const void* data_ = "";
    std::uint32_t size_ = 0;
    bool wide_ = false;
};

}  // namespace qor
