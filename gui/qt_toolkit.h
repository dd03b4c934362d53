#pragma once
// The window toolkit on Qt Widgets: message boxes, modal windows drawn by registered views, the
// tray icon, the desktop's browser and the clipboard.

#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>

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
    void place_window(WindowModel& window, const WindowModel& anchor, int dx, int dy) override;

    void tray_set_enabled(bool enabled) override;
    void tray_set_hint(const text& hint) override;
    void tray_balloon(const text& title, const text& message, MessageIcon icon,
                      int timeout_ms) override;
    void minimize_to_tray() override;
    void restore_from_tray() override;

    void open_url(const text& url) override;
    void set_clipboard_text(const text& value) override;

    // Destroys the views of windows shown with show(). Call it before their models go: a view
    // unhooks its model's controls when it is destroyed.
    void release_windows() { shown_.clear(); }

    // The window that minimising hides and restoring brings back.
    // Minimising it hides it to the tray, as the tray icon's "hide on minimise" does.
    void set_main_window(QWidget* window);
    // The menu a right click on the tray icon opens.
    void set_tray_menu(QMenu* menu);
    // A left click on the tray icon; restores the main window unless set otherwise.
    std::function<void()> on_tray_click;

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
    // Where windows placed before their view exists go when shown.
    std::map<const WindowModel*, QPoint> placements_;
    DesktopNotifications notifications_;
    // Owns the pending notification calls, so none reports back to a toolkit that is gone.
    QObject pending_notices_;
};

}  // namespace qor::qt
