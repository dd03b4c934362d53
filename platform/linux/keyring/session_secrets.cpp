#include "platform/linux/keyring/session_secrets.h"

#include <errno.h>

#include <chrono>
#include <iostream>

#include "platform/linux/keyring/keyring_secrets.h"
#include "platform/linux/sodium_secrets.h"

namespace qor::linux_impl {

namespace {

// Long enough for a keyring daemon that the bus starts on demand, short enough that a hung one
// is not taken for a frozen client.
constexpr std::chrono::milliseconds kKeyringBound{2000};
// Each later call may wait for the user to unlock the keyring at its prompt; a keyring that
// never answers must still not hold the login window or qorctl longer than a bus call's own
// reply time-out.
constexpr std::chrono::milliseconds kKeyringCallBound{25000};

std::unique_ptr<SecretServiceKeyring> connect_session_keyring() {
    std::string why = "the session has no bus";
    std::unique_ptr<SecretServiceKeyring> keyring;
    if (const auto address = SecretServiceKeyring::session_bus_address()) {
        keyring = SecretServiceKeyring::connect(*address, kKeyringBound, kKeyringCallBound, why);
    }
    if (!keyring) {
        std::cerr << program_invocation_short_name << ": no keyring: " << why
                  << "; the remembered password is kept in the protected file\n";
    }
    return keyring;
}

// The file form first, so that it outlives the keyring protector that falls back on it.
struct FileForm {
    explicit FileForm(const std::string& folder) : file(folder) {}
    SodiumSecrets file;
};

class SessionSecrets : private FileForm, public KeyringSecrets {
public:
    explicit SessionSecrets(const std::string& folder)
        : FileForm(folder), KeyringSecrets(file, connect_session_keyring) {}
};

}  // namespace

std::unique_ptr<SecretProtector> make_session_secrets(const std::string& config_dir) {
    return std::make_unique<SessionSecrets>(config_dir.empty() ? SodiumSecrets::default_key_folder()
                                                               : config_dir);
}

}  // namespace qor::linux_impl
