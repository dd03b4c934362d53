#include "platform/linux/keyring/keyring_secrets.h"

#include <errno.h>
#include <string.h>
#include <sys/random.h>

#include <iostream>

namespace qor::linux_impl {

namespace {

constexpr std::size_t kItemBytes = 16;

// A fresh item for every password kept: two settings folders of this user (the demo's and the
// real one) remembering the same account never share, nor overwrite, one item.
std::string fresh_item_number() {
    unsigned char bytes[kItemBytes];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw SecretError("no random numbers for a keyring item");
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string item;
    for (unsigned char b : bytes) {
        item += digits[b >> 4];
        item += digits[b & 15];
    }
    return item;
}

// The clear text's copies go as soon as they are used.
struct WipedText {
    std::string bytes;
    ~WipedText() { ::explicit_bzero(bytes.data(), bytes.size()); }
};

}  // namespace

KeyringSecrets::KeyringSecrets(SecretProtector& file_form, Connect connect)
    : file_form_(file_form), connect_(std::move(connect)) {}

SecretServiceKeyring* KeyringSecrets::keyring() {
    if (!looked_) {
        looked_ = true;
        keyring_ = connect_();
    }
    return keyring_.get();
}

std::string KeyringSecrets::item_of(text_view stored) {
    if (!starts_with(stored, prefix)) {
        return {};
    }
    const text_view rest = stored.substr(prefix.size());
    if (rest.size() != 2 * kItemBytes) {
        return {};
    }
    std::string item;
    for (char16_t c : rest) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return {};
        }
        item += static_cast<char>(c);
    }
    return item;
}

text KeyringSecrets::protect(text_view plain) {
    return protect_for({}, plain);
}

text KeyringSecrets::protect_for(text_view account, text_view plain) {
    SecretServiceKeyring* k = keyring();
    if (k == nullptr) {
        return file_form_.protect(plain);
    }
    const std::string item = fresh_item_number();
    const std::string name = to_utf8(account);
    const std::string label =
        name.empty() ? std::string("qorclient password") : "qorclient password of " + name;
    const WipedText secret{to_utf8(plain)};
    std::string why;
    if (k->store(item, name, label, secret.bytes, why)) {
        return text(prefix) + from_utf8(item);
    }
    // A locked keyring the user would not open, a collection that cannot be written: the
    // password is still remembered, and moved into the keyring at a later start.
    std::cerr << program_invocation_short_name << ": the keyring did not take the password (" << why
              << "); it is kept in the protected file\n";
    return file_form_.protect(plain);
}

std::optional<text> KeyringSecrets::unprotect(text_view stored) {
    if (!starts_with(stored, prefix)) {
        return file_form_.unprotect(stored);
    }
    const std::string item = item_of(stored);
    if (item.empty()) {
        return text();  // altered: no keyring item answers to it
    }
    SecretServiceKeyring* k = keyring();
    if (k == nullptr) {
        return std::nullopt;
    }
    SecretServiceKeyring::Lookup found = k->lookup(item);
    const WipedText secret{std::move(found.secret)};
    switch (found.found) {
        case SecretServiceKeyring::Found::Secret:
            return from_utf8(secret.bytes);
        case SecretServiceKeyring::Found::Missing:
            return text();
        case SecretServiceKeyring::Found::Unreachable:
            break;
    }
    // Hung, locked or gone: the reference stays, and a later run reads the password.
    std::cerr << program_invocation_short_name
              << ": the keyring did not give the remembered password (" << found.why
              << "); it stays there for a later try\n";
    return std::nullopt;
}

bool KeyringSecrets::forget(text_view stored) {
    const std::string item = item_of(stored);
    if (item.empty()) {
        return false;
    }
    SecretServiceKeyring* k = keyring();
    if (k == nullptr) {
        return false;
    }
    std::string why;
    if (!k->clear(item, why)) {
        std::cerr << program_invocation_short_name << ": the keyring did not remove the password ("
                  << why << ")\n";
        return false;
    }
    return true;
}

bool KeyringSecrets::kept_in_older_form(text_view stored) {
    return !stored.empty() && !starts_with(stored, prefix) && keyring() != nullptr;
}

}  // namespace qor::linux_impl
