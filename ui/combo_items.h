/*
 * Holds a drop-down list's items either as an owned vector of texts or as a shared, read-only
 * ComboItemSource that is asked for each item by index. Size, indexing and iteration all use the
 * source when one is set and the owned vector otherwise. The iterator carries only a pointer and
 * an index, so it reads through operator[]. push_back turns a source-backed list into an owned one
 * by copying every item before it appends.
 */
#pragma once
// The items of a drop-down list: its own texts, or a source it reads them from without copying
// (the line box reads the catalogue's line names in place).

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "util/text.h"

namespace qor {

// Implementations answer size and at; iteration asks at only for indices below size, while
// operator[] passes any index through unchecked.
class ComboItemSource {
public:
    virtual ~ComboItemSource() = default;
    virtual std::size_t size() const = 0;
    virtual text_view at(std::size_t i) const = 0;
};

class ComboItems {
public:
    ComboItems() = default;
    explicit ComboItems(std::vector<text> own) : own_(std::move(own)) {}
    explicit ComboItems(std::shared_ptr<const ComboItemSource> source)
        : source_(std::move(source)) {}

    std::size_t size() const { return source_ ? source_->size() : own_.size(); }
    bool empty() const { return size() == 0; }
    text_view operator[](std::size_t i) const { return source_ ? source_->at(i) : own_[i]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = text_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = text_view;
        const_iterator(const ComboItems* items, std::size_t i) : items_(items), i_(i) {}
        text_view operator*() const { return (*items_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            auto before = *this;
            ++i_;
            return before;
        }
        // Compares indices only, so the result is meaningful only between iterators of the same
        // list.
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const ComboItems* items_;
        std::size_t i_;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Adds one text; items read from a source are copied first.
    void push_back(text item) {
        // The copy runs through the iterators, so each view the source hands out becomes an owned
        // text before the source is released; resetting first could leave those views pointing at
        // freed storage.
        if (source_) {
            std::vector<text> copied(begin(), end());
            own_ = std::move(copied);
            source_.reset();
        }
        own_.push_back(std::move(item));
    }

    // Compares item by item against owned texts, whichever storage holds the items; lists of
    // different lengths compare unequal.
    friend bool operator==(const ComboItems& a, const std::vector<text>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::vector<text> own_;
    // When set, it takes precedence over own_, which stays empty until push_back copies the
    // source's items into it.
    std::shared_ptr<const ComboItemSource> source_;
};

}  // namespace qor
