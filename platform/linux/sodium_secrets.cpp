#include "platform/linux/sodium_secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/folders.h"

namespace qor::linux_impl {
namespace {

constexpr int base64_variant = sodium_base64_VARIANT_ORIGINAL;

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw SecretError("the key file " + path + " " + why);
}

bool read_all(int fd, unsigned char* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, out + got, n - got);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool write_all(int fd, const unsigned char* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

std::string SodiumSecrets::default_key_folder() {
    return user_config_folder() + "/qorclient";
}

SodiumSecrets::SodiumSecrets(std::string key_folder) : key_folder_(std::move(key_folder)) {
    if (sodium_init() < 0) {
        throw SecretError("libsodium cannot start");
    }
}

SodiumSecrets::~SodiumSecrets() {
    if (key_) {
        sodium_memzero(key_->data(), key_->size());
    }
}

const SodiumSecrets::Key& SodiumSecrets::key() {
    if (key_) {
        return *key_;
    }
    const std::string path = key_path();
    if (int err = make_folders(key_folder_, 0700); err != 0) {
        refuse(path, std::string("cannot be made: ") + std::strerror(err));
    }
    Key k{};
    // Never through a link: whoever planted one would choose where the key comes from or goes.
    Fd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (f.fd < 0 && errno == ENOENT) {
        Fd created{
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (created.fd >= 0) {
            randombytes_buf(k.data(), k.size());
            if (!write_all(created.fd, k.data(), k.size()) || ::fsync(created.fd) != 0) {
                sodium_memzero(k.data(), k.size());
                ::unlink(path.c_str());
                refuse(path, std::string("cannot be written: ") + std::strerror(errno));
            }
            key_ = k;
            sodium_memzero(k.data(), k.size());
            return *key_;
        }
        if (errno != EEXIST) {
            refuse(path, std::string("cannot be created: ") + std::strerror(errno));
        }
        // Another client made it first: use theirs.
        f.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (f.fd < 0) {
        refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse(path, "is not a plain file");
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        refuse(path, "is open to other users");
    }
    if (st.st_size != static_cast<off_t>(k.size()) || !read_all(f.fd, k.data(), k.size())) {
        refuse(path, "is not a key");
    }
    key_ = k;
    sodium_memzero(k.data(), k.size());
    return *key_;
}

text SodiumSecrets::protect(text_view secret) {
    std::lock_guard lock(mutex_);
    const Key& k = key();
    std::string plain = to_utf8(secret);
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                       '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          k.data());
    sodium_memzero(plain.data(), plain.size());
    std::string b64(sodium_base64_encoded_len(sealed.size(), base64_variant), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(sealed.data()),
                      sealed.size(), base64_variant);
    b64.resize(std::strlen(b64.c_str()));
    return text(prefix) + from_latin1(b64);
}

std::optional<text> SodiumSecrets::unprotect(text_view stored) {
    if (!starts_with(stored, prefix)) {
        return text(stored);
    }
    std::string b64 = to_latin1(stored.substr(prefix.size()));
    std::string sealed(b64.size(), '\0');
    std::size_t sealed_len = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(),
                          b64.data(), b64.size(), nullptr, &sealed_len, nullptr,
                          base64_variant) != 0 ||
        sealed_len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return text();
    }
    std::lock_guard lock(mutex_);
    const Key* k = nullptr;
    try {
        k = &key();
    } catch (const SecretError&) {
        return text();
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
    std::size_t box_len = sealed_len - crypto_secretbox_NONCEBYTES;
    std::string plain(box_len - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, box_len,
                                   nonce, k->data()) != 0) {
        return text();  // altered, or sealed under another key
    }
    text out = from_utf8(plain);
    sodium_memzero(plain.data(), plain.size());
    return out;
}

}  // namespace qor::linux_impl
