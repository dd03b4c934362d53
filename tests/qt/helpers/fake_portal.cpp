// A stand-in for the desktop portal's global-shortcuts interface on a private bus: it answers
// the version property, CreateSession and BindShortcuts through Request responses, reports on
// stdout what was bound, and then activates every bound shortcut, after two activations the
// client must ignore (another session's, and an id nobody bound).
//   fake_portal BUS_ADDRESS   prints "ready", then "session <path>" and "bound <id> <trigger>".

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>
#include <cstdio>

namespace {

// The object is registered at this path, which also prefixes every session and request handle
// built below.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    // Answers Get of version, CreateSession with one argument and BindShortcuts with four; returns
    // false for every other call.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        const auto args = message.arguments();
        if (message.interface() == u"org.freedesktop.DBus.Properties" &&
            message.member() == u"Get" && args.value(0).toString() == kInterface &&
            args.value(1).toString() == u"version") {
            // The version is always reported as 1, which the test expects.
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        if (message.interface() != kInterface) {
            return false;
        }
        if (message.member() == u"CreateSession" && args.size() == 1) {
            const auto options = qdbus_cast<QVariantMap>(args.at(0));
            // The session path is built from the escaped sender and the session_handle_token; for
            // example, sender ":1.42" with token "t" gives ".../session/1_42/t".
            const auto session = kPath + QStringLiteral("/session/") + escaped(message.service()) +
                                 u'/' +
                                 options.value(QStringLiteral("session_handle_token")).toString();
            // The path is printed before the reply is sent, so the test can read it once the
            // session exists.
            say(QStringLiteral("session ") + session);
            respond(message, bus, options, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (message.member() == u"BindShortcuts" && args.size() == 4) {
            // The arguments are the session, an array of (id, properties) pairs, an argument that
            // is not read, and the options that carry handle_token.
            const auto session = qdbus_cast<QDBusObjectPath>(args.at(0)).path();
            QStringList ids;
            const auto shortcuts = args.at(1).value<QDBusArgument>();
            shortcuts.beginArray();
            while (!shortcuts.atEnd()) {
                QString id;
                QVariantMap properties;
                shortcuts.beginStructure();
                shortcuts >> id >> properties;
                shortcuts.endStructure();
                say(QStringLiteral("bound %1 %2")
                        .arg(id, properties.value(QStringLiteral("preferred_trigger")).toString()));
                ids << id;
            }
            shortcuts.endArray();
            respond(message, bus, qdbus_cast<QVariantMap>(args.at(3)), {});
            // Two decoys come before the real activations: the first id on another session, then
            // an unbound "999" on the right session. After them, each bound id is activated in
            // order.
            activate(bus, kPath + QStringLiteral("/session/someone/else"), ids.value(0));
            activate(bus, session, QStringLiteral("999"));
            for (const auto& id : ids) {
                activate(bus, session, id);
            }
            return true;
        }
        return false;
    }

private:
    // Drops a leading ':' and turns dots into underscores, as used in both session and request
    // paths.
    static QString escaped(QString sender) {
        return sender.remove(0, sender.startsWith(u':') ? 1 : 0).replace(u'.', u'_');
    }

    // Replies with the request's handle, then answers on it as the portal does.
    static void respond(const QDBusMessage& call, const QDBusConnection& bus,
                        const QVariantMap& options, const QVariantMap& results) {
        const auto handle = kPath + QStringLiteral("/request/") + escaped(call.service()) + u'/' +
                            options.value(QStringLiteral("handle_token")).toString();
        bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        auto response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << 0u << results;
        bus.send(response);
    }

    static void activate(const QDBusConnection& bus, const QString& session, const QString& id) {
        // The arguments are the session, the id, a timestamp of 0 and empty options.
        auto activated = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("Activated"));
        activated << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(0)
                  << QVariantMap{};
        bus.send(activated);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exits with 2 when no bus address is given, and with 1 when it cannot connect, register the
    // object or take the name.
    if (argc < 2) {
        return 2;
    }
    auto bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[1]), QStringLiteral("portal"));
    FakePortal portal;
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        return 1;
    }
    // "ready" is printed only after registration, so the test may call the portal at once.
    say(QStringLiteral("ready"));
    // Bounded: the test ends it, but it never outlives a forgotten test by much.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
