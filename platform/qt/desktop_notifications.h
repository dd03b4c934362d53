#pragma once
// Notices through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), for desktops whose panel has no notification area for the tray's balloons
// (GNOME without extensions, many Wayland sessions).

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

namespace qor::qt {

class DesktopNotifications {
public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus())
        : bus_(std::move(bus)) {}

    // Sends one notice without waiting for the service. `failed` runs on the Qt thread when no
    // service takes it (none on the bus, or an error reply), so the caller can show it another
    // way; it is not called once the service has accepted it, nor after `owner` is gone.
    void notify(const QString& title, const QString& body, const QString& icon_name, int timeout_ms,
                QObject* owner, std::function<void()> failed);

private:
    QDBusConnection bus_;
};

}  // namespace qor::qt
