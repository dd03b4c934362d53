#pragma once
// The face of one window model: a top-level widget that mirrors the model's caption, visibility
// and focus, and tells the model when the user closes it. Concrete views add the controls.

#include <QPointer>
#include <QWidget>

#include "gui/bindings.h"
#include "ui/controls.h"

namespace qor::qt {

class WindowView : public QWidget {
    Q_OBJECT
public:
    explicit WindowView(WindowModel& model, QWidget* parent = nullptr);
    ~WindowView() override;

    WindowModel& model() const { return model_; }
    // The widget drawn for `control`, so the model's focus can follow.
    void map_focus(const Control& control, QWidget* widget);
    // Fixed client area, centred on the screen.
    void set_fixed_client_size(int width, int height);

signals:
    // The model ended the modal run (result set) or hid the window.
    void finished();

protected:
    // The user asked to close the window (title bar, Alt+F4). The default ends a modal run with
    // Cancel; windows with their own close handling override it.
    virtual void close_requested();
    void closeEvent(QCloseEvent* event) override;
    void sync_window();
    ControlBinder binder_;

private:
    WindowModel& model_;
    std::vector<std::pair<const Control*, QPointer<QWidget>>> focus_map_;
    bool shown_once_ = false;
};

}  // namespace qor::qt
