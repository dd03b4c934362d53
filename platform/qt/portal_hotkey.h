#pragma once
// System-wide hotkeys through the desktop portal's global-shortcuts interface, for Wayland
// sessions where no client may grab a key itself. The portal binds shortcuts per session and
// lets the user confirm them, so every change of the registered keys starts a fresh session
// that binds the whole set; a press arrives as the portal's Activated signal.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <map>

#include "platform/hotkey.h"
#include "platform/support/atom_table.h"

namespace qor::qt {

class PortalHotkeys : public QObject, public Hotkeys {
    Q_OBJECT
public:
    // Asks `bus` whether the portal offers global shortcuts; waits at most a few seconds.
    explicit PortalHotkeys(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalHotkeys() override;

    std::uint16_t add_atom(const text& name) override { return atoms_.add(name); }
    void delete_atom(std::uint16_t atom) override { atoms_.remove(atom); }
    // True once the binding is asked for: the portal answers later (often after the user has
    // confirmed it), and a refusal then is reported on stderr.
    bool register_hotkey(int id, const text& key_name) override;
    void unregister_hotkey(int id) override;

    bool available() const override { return version_ > 0; }
    // The interface version the portal reported, 0 when it offers none.
    unsigned version() const { return version_; }

private Q_SLOTS:
    void on_response(const QDBusMessage& message);
    void on_activated(const QDBusMessage& message);

private:
    enum class Step { create_session, bind };
    struct Pending {
        Step step;
        unsigned generation;
    };

    // Replaces the portal session with one that binds every registered key.
    void rebind();
    void close_session();
    void bind(unsigned generation);
    // Calls `method` with a request token and listens for its Response; a failed call is
    // reported on stderr.
    void request(Step step, const QString& method, QList<QVariant> arguments, int options_index);
    QString request_path(const QString& token) const;

    QDBusConnection bus_;
    unsigned version_ = 0;
    AtomTable atoms_;
    std::map<int, QString> triggers_;     // id -> preferred trigger ("F8", "Home")
    std::map<QString, Pending> pending_;  // request object path -> what it answers
    QString session_;                     // the bound session's object path, empty when none
    unsigned generation_ = 0;             // counts rebinds; answers to older ones are dropped
    unsigned next_token_ = 0;
};

}  // namespace qor::qt
