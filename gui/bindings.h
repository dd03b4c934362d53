#pragma once
// Ties the controls of a window model to their widgets in both directions: a change of the model
// redraws the widget, and what the user does to the widget reaches the model's handlers. The
// binder unhooks the model when it goes, so a model may outlive its view.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/controls.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTextBrowser;
class QWidget;
class QString;

namespace qor::qt {

inline QString to_qstring(const text& value);
inline text from_qstring(const QString& value);

// Fetches the HTML of an address for a WebView and hands it back on the window thread;
// `done` gets an empty optional when the page cannot be fetched.
class PageLoader {
public:
    virtual ~PageLoader() = default;
    virtual void load(const text& url, std::function<void(std::optional<QString> html)> done) = 0;
};

class ControlBinder {
public:
    ControlBinder() = default;
    ~ControlBinder();
    ControlBinder(const ControlBinder&) = delete;
    ControlBinder& operator=(const ControlBinder&) = delete;

    void bind(Label& model, QLabel* widget);
    void bind(Button& model, QAbstractButton* widget);
    void bind(Edit& model, QLineEdit* widget);
    void bind(CheckBox& model, QCheckBox* widget);
    void bind(RadioButton& model, QRadioButton* widget);
    void bind(ComboBox& model, QComboBox* widget);
    void bind(ListBox& model, QListWidget* widget);
    void bind(MenuItem& model, QAction* action);
    void bind(WebView& model, QTextBrowser* widget, PageLoader* loader);
    // Any other control drawn by a plain widget: visibility, enabled state, hint.
    void bind(Control& model, QWidget* widget);
    // A control with a view of its own: `redraw` runs now and after every change.
    void watch(Control& model, std::function<void()> redraw);
    // The same for lists that handlers fill one item at a time: a burst of changes is drawn
    // once, when the window thread next processes events.
    void watch_coalesced(Control& model, QObject* context, std::function<void()> redraw);

private:
    std::vector<Control*> hooked_;
    // Lets callbacks that arrive late (page loads) notice that the binder has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qor::qt

#include <QString>

namespace qor::qt {
inline QString to_qstring(const text& value) {
    return QString::fromStdU16String(value);
}
inline text from_qstring(const QString& value) {
    return value.toStdU16String();
}
}  // namespace qor::qt
