/*
 * Global hotkeys through the desktop portal's GlobalShortcuts interface on D-Bus. The constructor
 * reads the portal version with a blocking call and, if it is nonzero, subscribes to Activated.
 * Every change to the key set rebinds. The generation is raised and the old session closed. A
 * CreateSession request is sent, and its Response arrives on a Request object. On success, bind
 * sends BindShortcuts for all triggers. `pending_` maps each request path to its step and
 * generation so stale answers can be told apart. An Activated for the current session and a known
 * id calls on_hotkey.
 */
#include "platform/qt/portal_hotkey.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <iostream>

namespace {

// One entry of BindShortcuts' a(sa{sv}): the shortcut's id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Written as a struct with id first and properties second, matching the (sa{sv}) entries.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

// Lets QVariant hold the type, which bind needs for QVariant::fromValue of the shortcut list.
Q_DECLARE_METATYPE(PortalShortcut)

namespace qor::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr int kVersionTimeoutMs = 3000;

// The portal names trigger keys as XDG key names do ("F8", "Home"), not in capitals.
QString trigger_of(std::uint16_t virtual_key) {
    // Two keys get mixed-case names here; any other key takes hotkey_key_name's text unchanged.
    switch (virtual_key) {
        case 0x24:
            return QStringLiteral("Home");
        case 0x23:
            return QStringLiteral("End");
        default:
            return QString::fromStdU16String(hotkey_key_name(virtual_key));
    }
}

QString path_of(const QVariant& value) {
    // The handle may arrive as an object path or as a plain string; a QString value is read
    // directly as text.
    return value.canConvert<QDBusObjectPath>() && value.userType() != QMetaType::QString
               ? value.value<QDBusObjectPath>().path()
               : value.toString();
}

void report(const std::string& what) {
    std::cerr << "qorclient: hotkey: " << what << "\n";
}

}  // namespace

PortalHotkeys::PortalHotkeys(QDBusConnection bus) : bus_(std::move(bus)) {
    // Both the struct and its list must be registered before any BindShortcuts call can marshal
    // them.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) {
        return;
    }
    auto get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    // This blocks construction for up to 3 s. An error or empty reply returns before the version
    // is set and before Activated is connected.
    const auto reply = bus_.call(get, QDBus::Block, kVersionTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return;
    }
    // Properties.Get wraps the value in a variant, which is unwrapped twice to reach the number.
    version_ = reply.arguments().first().value<QDBusVariant>().variant().toUInt();
    if (version_ > 0) {
        bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(on_activated(QDBusMessage)));
    }
}

PortalHotkeys::~PortalHotkeys() {
    close_session();
}

bool PortalHotkeys::register_hotkey(int id, const text& key_name) {
    const auto virtual_key = hotkey_virtual_key(key_name);
    // A key name that maps to no key is refused, as is everything when the portal is unavailable.
    if (virtual_key == 0 || !available()) {
        return false;
    }
    const auto trigger = trigger_of(virtual_key);
    // A trigger held by another id is refused. The same id with the same trigger returns true
    // without rebinding, and the same id with a new trigger replaces the old one.
    for (const auto& [other_id, other_trigger] : triggers_) {
        if (other_id != id && other_trigger == trigger) {
            return false;
        }
    }
    auto it = triggers_.find(id);
    if (it != triggers_.end() && it->second == trigger) {
        return true;
    }
    triggers_[id] = trigger;
    rebind();
    return true;
}

void PortalHotkeys::unregister_hotkey(int id) {
    // A rebind happens only when something was actually removed.
    if (triggers_.erase(id) > 0) {
        rebind();
    }
}

void PortalHotkeys::rebind() {
    // Raising the generation makes every outstanding request stale: its session is closed or its
    // answer ignored on arrival.
    ++generation_;
    close_session();
    // With an empty set, the old session is closed and no new one is made.
    if (triggers_.empty()) {
        return;
    }
    const QVariantMap options{
        {QStringLiteral("session_handle_token"), QStringLiteral("qor%1").arg(++next_token_)}};
    // The options map is CreateSession's only argument, at index 0.
    request(Step::create_session, QStringLiteral("CreateSession"), {options}, 0);
}

void PortalHotkeys::close_session() {
    if (session_.isEmpty()) {
        return;
    }
    // Close is sent without waiting for a reply.
    bus_.send(QDBusMessage::createMethodCall(kService, session_, kSessionInterface,
                                             QStringLiteral("Close")));
    session_.clear();
}

void PortalHotkeys::bind(unsigned generation) {
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, trigger] : triggers_) {
        // The id is sent as a decimal string, which on_activated parses back.
        shortcuts.append({QString::number(id),
                          {{QStringLiteral("description"), QStringLiteral("Change line")},
                           {QStringLiteral("preferred_trigger"), trigger}}});
    }
    // Arguments are the session, the shortcuts, an empty parent window and options, which sit at
    // index 3.
    const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(session_)),
                                    QVariant::fromValue(shortcuts), QString(), QVariantMap{}};
    // The bind is sent only if the key set has not changed since the session was requested.
    if (generation == generation_) {
        request(Step::bind, QStringLiteral("BindShortcuts"), arguments, 3);
    }
}

QString PortalHotkeys::request_path(const QString& token) const {
    auto sender = bus_.baseService();
    // For a unique name ":1.42" and token "qor5", the path ends in "/request/1_42/qor5".
    sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}

void PortalHotkeys::request(Step step, const QString& method, QList<QVariant> arguments,
                            int options_index) {
    const auto token = QStringLiteral("qor%1").arg(++next_token_);
    // handle_token is merged into whichever argument holds the options.
    auto options = arguments[options_index].toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments[options_index] = options;

    // Listen before calling: the portal may answer before the call's reply arrives.
    const auto expected = request_path(token);
    bus_.connect(kService, expected, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(on_response(QDBusMessage)));
    pending_[expected] = {step, generation_};

    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The watcher is a child of this object and is deleted with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, expected, method](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            auto it = pending_.find(expected);
            // On a failed call, no Response will come, so the entry and its subscription are
            // dropped.
            if (reply.isError()) {
                report(method.toStdString() + " failed: " + reply.error().message().toStdString());
                if (it != pending_.end()) {
                    pending_.erase(it);
                }
                bus_.disconnect(kService, expected, kRequestInterface, QStringLiteral("Response"),
                                this, SLOT(on_response(QDBusMessage)));
                return;
            }
            // Portals older than the token scheme name the request themselves.
            const auto handle = reply.value().path();
            // The pending entry and the subscription move to the path the portal actually
            // returned.
            if (handle != expected && it != pending_.end()) {
                pending_[handle] = it->second;
                pending_.erase(expected);
                bus_.disconnect(kService, expected, kRequestInterface, QStringLiteral("Response"),
                                this, SLOT(on_response(QDBusMessage)));
                bus_.connect(kService, handle, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(on_response(QDBusMessage)));
            }
        });
}

void PortalHotkeys::on_response(const QDBusMessage& message) {
    const auto it = pending_.find(message.path());
    // Response carries (u code, a{sv} results). Unknown paths and short messages are ignored.
    if (it == pending_.end() || message.arguments().size() < 2) {
        return;
    }
    const Pending pending = it->second;
    // Each request is answered once, so its entry and subscription go now.
    pending_.erase(it);
    bus_.disconnect(kService, message.path(), kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(on_response(QDBusMessage)));

    const auto response = message.arguments().at(0).toUInt();
    const auto results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const auto session = path_of(results.value(QStringLiteral("session_handle")));
    // An answer from before the last rebind is stale. Only a session it created still needs
    // closing.
    if (pending.generation != generation_) {
        // The keys changed meanwhile: a session made for the old set is not wanted.
        if (pending.step == Step::create_session && response == 0 && !session.isEmpty()) {
            bus_.send(QDBusMessage::createMethodCall(kService, session, kSessionInterface,
                                                     QStringLiteral("Close")));
        }
        return;
    }
    // Any nonzero code is treated as a refusal.
    if (response != 0) {
        report(pending.step == Step::create_session
                   ? "the desktop portal refused a shortcuts session"
                   : "the desktop portal did not bind the hotkey");
        return;
    }
    // A successful bind response needs no further step; only session creation leads on to bind.
    if (pending.step == Step::create_session) {
        if (session.isEmpty()) {
            report("the desktop portal named no shortcuts session");
            return;
        }
        // The session is stored before bind, because bind reads `session_`.
        session_ = session;
        bind(pending.generation);
    }
}

void PortalHotkeys::on_activated(const QDBusMessage& message) {
    const auto arguments = message.arguments();
    // Activated carries the session handle first and the shortcut id second. Signals for any other
    // session are ignored.
    if (arguments.size() < 2 || session_.isEmpty() || path_of(arguments.at(0)) != session_) {
        return;
    }
    bool is_number = false;
    const int id = arguments.at(1).toString().toInt(&is_number);
    // The id must still be registered, and a handler must be set.
    if (is_number && triggers_.count(id) > 0 && on_hotkey) {
        on_hotkey(id);
    }
}

}  // namespace qor::qt
