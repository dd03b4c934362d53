#pragma once
// The remembered password in the session's keyring: the settings store keeps only a reference
// to the keyring's item ("qor-keyring:1:" and the item number), the secret itself lives in the
// keyring. Without a keyring, and for every value an earlier version stored (the protected
// file form, clear text), the file form's protector serves; the caller moves such values into
// the keyring (kept_in_older_form). The keyring is looked for once, when first needed.

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/keyring/secret_service_keyring.h"
#include "platform/secrets.h"

namespace qor::linux_impl {

class KeyringSecrets : public SecretProtector {
public:
    static constexpr text_view prefix = u"qor-keyring:1:";
    // Gives the session's keyring, or null (and says why on standard error) when it has none.
    using Connect = std::function<std::unique_ptr<SecretServiceKeyring>()>;

    KeyringSecrets(SecretProtector& file_form, Connect connect);

    text protect(text_view plain) override;
    text protect_for(text_view account, text_view plain) override;
    std::optional<text> unprotect(text_view stored) override;
    bool forget(text_view stored) override;
    bool kept_in_older_form(text_view stored) override;

    // Whether the keyring is in use (looking for it now if nobody has yet).
    bool keyring_in_use() { return keyring() != nullptr; }

private:
    SecretServiceKeyring* keyring();
    // The item number of a reference; empty when `stored` is not a well-formed one.
    static std::string item_of(text_view stored);

    SecretProtector& file_form_;
    Connect connect_;
    bool looked_ = false;
    std::unique_ptr<SecretServiceKeyring> keyring_;
};

}  // namespace qor::linux_impl
