#pragma once
// Protected storage with libsodium: secretbox (XSalsa20-Poly1305) under a per-user key kept in
// a file of its own (mode 0600) in the user's configuration folder, created on first use. A key
// file found damaged (empty, short, open to other users, a link) is moved aside with the time it
// was found and a fresh key made: what the old key sealed can no longer be opened.

#include <sodium.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secrets.h"

namespace qor::linux_impl {

class SodiumSecrets : public SecretProtector {
public:
    static constexpr text_view prefix = u"qor-protected:1:";
    // $XDG_CONFIG_HOME/qorclient (or ~/.config/qorclient).
    static std::string default_key_folder();

    explicit SodiumSecrets(std::string key_folder = default_key_folder());
    ~SodiumSecrets() override;

    text protect(text_view secret) override;
    std::optional<text> unprotect(text_view stored) override;

    std::string key_path() const { return key_folder_ + "/secret.key"; }

private:
    using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;
    // Reads the key, creating it when there is none or replacing a damaged one. Throws
    // SecretError when the file belongs to another user or the folder cannot be written.
    const Key& key();

    std::string key_folder_;
    std::mutex mutex_;
    std::optional<Key> key_;
};

}  // namespace qor::linux_impl
