#pragma once
// The face of one window model: a top-level widget that mirrors the model's caption, visibility
// and focus, and tells the model when the user closes it. Concrete views add the controls.

#include <QLabel>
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

    // A request of this window is under way: the busy cursor over the window and `line` in its
    // status text until it ends (a text the model sets meanwhile stays).
    void begin_busy(const QString& line);
    void end_busy();

signals:
    // The model ended the modal run (result set) or hid the window.
    void finished();

protected:
    // The user asked to close the window (title bar, Alt+F4). The default ends a modal run with
    // Cancel; windows with their own close handling override it.
    virtual void close_requested();
    void closeEvent(QCloseEvent* event) override;
    void sync_window();
    // Where the busy line shows; windows without one show only the cursor.
    void set_status_label(QLabel* label) { status_label_ = label; }
    ControlBinder binder_;

private:
    WindowModel& model_;
    std::vector<std::pair<const Control*, QPointer<QWidget>>> focus_map_;
    bool shown_once_ = false;
    QPointer<QLabel> status_label_;
    QString text_before_busy_;
    QString busy_line_;
    int busy_depth_ = 0;
};

}  // namespace qor::qt
