/*
 * Sends one Notify call to the desktop notification service without blocking, and handles the
 * result through a watcher parented to `owner`. `failed` runs at once when the bus is not
 * connected. Otherwise it runs later on an error reply, and Qt also reports a call unanswered
 * within the limit as an error.
 */
#include "platform/qt/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace qor::qt {

namespace {
// A service that does not answer within this is taken as absent, so the notice still shows.
constexpr int kReplyLimitMs = 3000;
}  // namespace

void DesktopNotifications::notify(const QString& title, const QString& body,
                                  const QString& icon_name, int timeout_ms, QObject* owner,
                                  std::function<void()> failed) {
    if (!bus_.isConnected()) {
        if (failed) {
            failed();
        }
        return;
    }
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("qorclient") << 0u << icon_name << title << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"),
                         QStringLiteral("example.qorvpn.qorclient")}}
         << timeout_ms;
    // Because the watcher is a child of `owner`, destroying `owner` deletes the watcher, and the
    // reply lambda then never runs.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReplyLimitMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* w) {
                         // The reply carries the service's notice id as a uint. Only its error
                         // state is used here.
                         const QDBusPendingReply<uint> reply = *w;
                         // deleteLater defers deletion to the event loop, since the watcher is
                         // still emitting this signal.
                         w->deleteLater();
                         if (reply.isError() && failed) {
                             failed();
                         }
                     });
}

}  // namespace qor::qt
