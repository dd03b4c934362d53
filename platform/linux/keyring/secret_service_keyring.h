#pragma once
// The client's items in the session's Secret Service (the desktop keyring: GNOME Keyring,
// KWallet, KeePassXC ...) through libsecret. Each item is one remembered password under the
// client's own schema, found by an item number of its own and labelled with its account so the
// user can tell the items apart in the keyring's manager.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _SecretService SecretService;

namespace qor::linux_impl {

class SecretServiceKeyring {
public:
    // The session bus from the environment, without ever starting one (GLib would launch a bus
    // of its own where the session has none): nullopt when the session has no bus.
    static std::optional<std::string> session_bus_address();

    // Asks the Secret Service on the session bus, whose address is `address`, for its
    // collections. Null, with `why` said, when no Secret Service answers within `bound`: a
    // keyring daemon that is missing, hung or slow to start must not hold up the client's start.
    // Once it has answered, the keyring is used through the process's shared session connection.
    // Every later call ends within `call_bound`: a keyring that answered the probe and then hangs
    // (or an unlock prompt that never comes) fails that call, with `why` saying so, instead of
    // freezing the client.
    static std::unique_ptr<SecretServiceKeyring> connect(const std::string& address,
                                                         std::chrono::milliseconds bound,
                                                         std::chrono::milliseconds call_bound,
                                                         std::string& why);
    ~SecretServiceKeyring();
    SecretServiceKeyring(const SecretServiceKeyring&) = delete;
    SecretServiceKeyring& operator=(const SecretServiceKeyring&) = delete;

    // Stores `secret` as item `item` of the default collection (replacing an item of that
    // number). The keyring may ask the user to unlock it first. False, with `why`, when it
    // does not take the secret.
    bool store(const std::string& item, const std::string& account, const std::string& label,
               const std::string& secret, std::string& why);

    enum class Found { Secret, Missing, Unreachable };
    struct Lookup {
        Found found = Found::Unreachable;
        std::string secret;
        std::string why;  // when unreachable
    };
    Lookup lookup(const std::string& item);

    // Removes item `item`; true when it is gone (or was never there). False, with `why`, when
    // the keyring did not remove it.
    bool clear(const std::string& item, std::string& why);

private:
    SecretServiceKeyring(GDBusConnection* bus, SecretService* service,
                         std::chrono::milliseconds call_bound)
        : bus_(bus), service_(service), call_bound_(call_bound) {}

    std::string late_reason() const;

    GDBusConnection* bus_;
    SecretService* service_;
    std::chrono::milliseconds call_bound_;
};

}  // namespace qor::linux_impl
