#pragma once
// The controls of a window model: small state objects that a view draws and a test reads.
// Every setter notifies the owning window so a view can redraw; nothing here knows about Qt.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/combo_items.h"
#include "util/text.h"

namespace qor {

class Control {
public:
    explicit Control(std::string name) : name_(std::move(name)) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    bool visible() const { return visible_; }
    void set_visible(bool v) { assign(visible_, v); }
    bool enabled() const { return enabled_; }
    void set_enabled(bool v) { assign(enabled_, v); }
    const text& hint() const { return hint_; }
    void set_hint(text v) { assign(hint_, std::move(v)); }

    // Called after any change; a view hooks it to redraw this control.
    std::function<void(Control&)> on_changed;

protected:
    template <class T>
    void assign(T& field, T value) {
        if (field == value) {
            return;
        }
        field = std::move(value);
        changed();
    }
    void changed() {
        if (on_changed) {
            on_changed(*this);
        }
    }

private:
    std::string name_;
    bool visible_ = true;
    bool enabled_ = true;
    text hint_;
};

// Colours as 0xRRGGBB.
using Colour = std::uint32_t;
inline constexpr Colour kDefaultColour = 0xFFFFFFFFu;  // "use the style's colour"
// The system's colour of inactive window borders; views take it from their palette.
inline constexpr Colour kInactiveBorderColour = 0xFFFFFFFEu;

class Label : public Control {
public:
    using Control::Control;
    const text& caption() const { return caption_; }
    void set_caption(text v) { assign(caption_, std::move(v)); }
    Colour font_colour() const { return font_colour_; }
    void set_font_colour(Colour c) { assign(font_colour_, c); }

private:
    text caption_;
    Colour font_colour_ = kDefaultColour;
};

class Button : public Control {
public:
    using Control::Control;
    const text& caption() const { return caption_; }
    void set_caption(text v) { assign(caption_, std::move(v)); }
    std::function<void()> on_click;
    void click() {
        if (enabled() && on_click) {
            on_click();
        }
    }

private:
    text caption_;
};

class Edit : public Control {
public:
    using Control::Control;
    const text& value() const { return text_; }
    void set_text(text v) { assign(text_, std::move(v)); }
    bool password() const { return password_; }
    void set_password(bool v) { assign(password_, v); }
    int max_length() const { return max_length_; }
    void set_max_length(int v) { assign(max_length_, v); }
    std::function<void()> on_change;
    // The user typed: the view calls this, and the change handler runs.
    void user_edit(text v) {
        set_text(std::move(v));
        if (on_change) {
            on_change();
        }
    }

private:
    text text_;
    bool password_ = false;
    int max_length_ = 0;  // 0: no limit
};

class CheckBox : public Control {
public:
    using Control::Control;
    const text& caption() const { return caption_; }
    void set_caption(text v) { assign(caption_, std::move(v)); }
    bool checked() const { return checked_; }
    void set_checked(bool v) { assign(checked_, v); }
    std::function<void()> on_click;
    void click() {
        if (!enabled()) {
            return;
        }
        set_checked(!checked_);
        if (on_click) {
            on_click();
        }
    }

private:
    text caption_;
    bool checked_ = false;
};

// A radio button; the window that owns a group unchecks the others (see RadioGroup).
class RadioButton : public Control {
public:
    using Control::Control;
    const text& caption() const { return caption_; }
    void set_caption(text v) { assign(caption_, std::move(v)); }
    bool checked() const { return checked_; }
    void set_checked(bool v);
    std::vector<RadioButton*> group;  // the other buttons of the same group
    std::function<void()> on_click;
    void click() {
        if (!enabled()) {
            return;
        }
        set_checked(true);
        if (on_click) {
            on_click();
        }
    }

private:
    text caption_;
    bool checked_ = false;
};

inline void RadioButton::set_checked(bool v) {
    assign(checked_, v);
    if (v) {
        for (auto* other : group) {
            if (other != this) {
                other->assign(other->checked_, false);
            }
        }
    }
}

inline void make_radio_group(std::initializer_list<RadioButton*> buttons) {
    for (auto* b : buttons) {
        b->group.assign(buttons.begin(), buttons.end());
    }
}

// Drop-down list or combo box: items, the selected index (-1: none) and the edit text.
class ComboBox : public Control {
public:
    using Control::Control;
    const ComboItems& items() const { return items_; }
    void set_items(std::vector<text> items) { replace_items(ComboItems(std::move(items))); }
    // Shows the items of `source`, read in place for as long as the box holds it.
    void set_item_source(std::shared_ptr<const ComboItemSource> source) {
        replace_items(ComboItems(std::move(source)));
    }
    void clear() { set_items({}); }
    void add_item(text item) {
        items_.push_back(std::move(item));
        ++items_generation_;
        changed();
    }
    // Changes whenever the items change (a view reads them again only then).
    std::uint64_t items_generation() const { return items_generation_; }
    int item_index() const { return item_index_; }
    // Selecting an index sets the text to that item; an index out of range selects nothing.
    void set_item_index(int i) {
        if (i < 0 || i >= static_cast<int>(items_.size())) {
            item_index_ = -1;
            text_.clear();
        } else {
            item_index_ = i;
            text_ = text(items_[static_cast<std::size_t>(i)]);
        }
        changed();
    }
    const text& value() const { return text_; }
    void set_text(text v) { assign(text_, std::move(v)); }
    int index_of(text_view item) const {
        const std::size_t n = items_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (items_[i] == item) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The user picked an item: the view calls this, and the change handler runs.
    std::function<void()> on_change;
    void user_select(int i) {
        set_item_index(i);
        if (on_change) {
            on_change();
        }
    }

private:
    void replace_items(ComboItems items) {
        items_ = std::move(items);
        ++items_generation_;
        item_index_ = -1;
        text_.clear();
        changed();
    }

    ComboItems items_;
    std::uint64_t items_generation_ = 0;
    int item_index_ = -1;
    text text_;
};

// A list of text lines.
class ListBox : public Control {
public:
    using Control::Control;
    const std::vector<text>& items() const { return items_; }
    void add_item(text item) {
        items_.push_back(std::move(item));
        changed();
    }
    void clear() {
        if (!items_.empty()) {
            items_.clear();
            changed();
        }
    }

private:
    std::vector<text> items_;
};

// An embedded HTML view: the model only says which address it shows.
class WebView : public Control {
public:
    using Control::Control;
    const text& url() const { return url_; }
    void navigate(text url) {
        url_ = std::move(url);
        changed();
    }

private:
    text url_;
};

class MenuItem : public Control {
public:
    using Control::Control;
    const text& caption() const { return caption_; }
    void set_caption(text v) { assign(caption_, std::move(v)); }
    bool checked() const { return checked_; }
    void set_checked(bool v) { assign(checked_, v); }
    std::function<void()> on_click;
    void click() {
        if (enabled() && on_click) {
            on_click();
        }
    }

private:
    text caption_;
    bool checked_ = false;
};

// State every window model shares: caption, visibility, the focused control and, for windows
// shown modally, the result that ends the modal loop.
enum class ModalResult { None, Ok, Cancel, Close };

class WindowModel {
public:
    virtual ~WindowModel() = default;
    const text& caption() const { return caption_; }
    void set_caption(text v) {
        caption_ = std::move(v);
        notify();
    }
    bool visible() const { return visible_; }
    void set_visible(bool v) {
        visible_ = v;
        notify();
    }
    Control* focused() const { return focused_; }
    void set_focus(Control* c) {
        focused_ = c;
        notify();
    }
    ModalResult modal_result() const { return modal_result_; }
    void set_modal_result(ModalResult r) { modal_result_ = r; }
    bool minimized() const { return minimized_; }
    void set_minimized(bool v) {
        minimized_ = v;
        notify();
    }

    // Window-level changes (caption, focus, visibility); controls notify on their own.
    std::function<void()> on_changed;

private:
    void notify() {
        if (on_changed) {
            on_changed();
        }
    }
    text caption_;
    bool visible_ = false;
    bool minimized_ = false;
    Control* focused_ = nullptr;
    ModalResult modal_result_ = ModalResult::None;
};

}  // namespace qor
