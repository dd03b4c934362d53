#pragma once
// The window toolkit on Qt Widgets: message boxes, modal windows drawn by registered views, the
// tray icon, the desktop's browser and the clipboard.

#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gui/view_registry.h"
#include "platform/qt/desktop_notifications.h"
#include "platform/toolkit.h"

class QMenu;

namespace qor::qt {

class QtToolkit : public Toolkit {
public:
    explicit QtToolkit(ViewRegistry& views);
    ~QtToolkit() override;

    MessageAnswer message_box(const text& message, const text& caption, MessageButtons buttons,
                              MessageIcon icon) override;
    void show_modal(WindowModel& window) override;
    void show(WindowModel& window) override;
    // Builds the view a little after the call, once the windows on screen have painted, and
    // well before a person can have acted on them. A modal window shown meanwhile (the login)
    // paints first: the preparation waits for its first paint.
    void prepare(WindowModel& window) override;
    void set_prepare_after_ms(int ms) { prepare_after_ms_ = ms; }
    void place_window(WindowModel& window, const WindowModel& anchor, int dx, int dy) override;

    void tray_set_enabled(bool enabled) override;
    void tray_set_hint(const text& hint) override;
    void tray_set_connected(bool connected) override;
    bool tray_shows_connected() const { return tray_connected_; }
    void tray_balloon(const text& title, const text& message, MessageIcon icon,
                      int timeout_ms) override;
    void minimize_to_tray() override;
    void restore_from_tray() override;

    void open_url(const text& url) override;
    void set_clipboard_text(const text& value) override;

    // Destroys the views of windows shown with show(). Call it before their models go: a view
    // unhooks its model's controls when it is destroyed.
    void release_windows() {
        to_prepare_.clear();
        shown_.clear();
    }

    // The window that minimising hides and restoring brings back.
    // Minimising it hides it to the tray, as the tray icon's "hide on minimise" does.
    void set_main_window(QWidget* window);
    // The menu a right click on the tray icon opens.
    void set_tray_menu(QMenu* menu);
    // A left click on the tray icon; restores the main window unless set otherwise.
    std::function<void()> on_tray_click;
    // The caption of a message box's standard button in the interface language; unset: Qt's.
    std::function<text(MessageAnswer)> button_caption;

    // The window a request made now belongs to: the innermost modal window, else the main
    // window; null when neither is shown.
    WindowView* active_view() const;
    bool is_modal(const WindowView* view) const {
        return std::find(modal_views_.begin(), modal_views_.end(), view) != modal_views_.end();
    }
    // True when `view` is a modal window whose run has ended (closed, result set).
    bool modal_run_ended(const WindowView* view) const;

    // Where balloons go when the desktop has no notification area (tests hand in a private bus).
    void set_notifications(DesktopNotifications notifications) {
        notifications_ = std::move(notifications);
    }

    bool tray_visible() const { return tray_ && tray_->isVisible(); }
    QSystemTrayIcon* tray() const { return tray_.get(); }

private:
    bool tray_usable() const;
    // The balloon as a small window that does not block and goes away on its own.
    void show_notice_window(const text& title, const text& message, MessageIcon icon,
                            int timeout_ms);

    ViewRegistry& views_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QPointer<QMenu> tray_menu_;
    QPointer<QWidget> main_window_;
    std::unique_ptr<QObject> minimize_watcher_;
    std::map<WindowModel*, std::unique_ptr<WindowView>> shown_;
    std::vector<WindowView*> modal_views_;
    bool tray_connected_ = false;
    void schedule_preparation(WindowModel& window);
    void prepare_after_first_paint(QWidget& view);

    // Windows whose views are still to be built ahead of their show.
    std::set<WindowModel*> to_prepare_;
    std::unique_ptr<QObject> prepare_context_;
    int prepare_after_ms_ = 100;
    // Where windows placed before their view exists go when shown.
    std::map<const WindowModel*, QPoint> placements_;
    DesktopNotifications notifications_;
    // Owns the pending notification calls, so none reports back to a toolkit that is gone.
    QObject pending_notices_;
};

}  // namespace qor::qt
