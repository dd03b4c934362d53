#include "platform/linux/sodium_secrets.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/linux/damaged_file.h"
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

SodiumSecrets::SodiumSecrets(std::string key_folder) : key_folder_(std::move(key_folder)) {}

SodiumSecrets::~SodiumSecrets() {
    if (key_) {
        sodium_memzero(key_->data(), key_->size());
    }
}

namespace {

// What reading the key file found.
enum class KeyFile { Read, Missing, Damaged };

// Reads the key without following a link and without waiting on a FIFO. A file this user made
// but that cannot be a key (empty or short after a crash, open to others, a link, the wrong
// size) is damaged; a file of another user is refused outright, as it is not ours to move.
// `seen` is what was judged.
KeyFile read_key_file(const std::string& path, unsigned char* out, std::size_t n,
                      struct stat& seen) {
    if (::lstat(path.c_str(), &seen) != 0) {
        if (errno == ENOENT) {
            return KeyFile::Missing;
        }
        refuse(path, std::string("cannot be examined: ") + std::strerror(errno));
    }
    if (S_ISLNK(seen.st_mode)) {
        return KeyFile::Damaged;  // renamed aside itself; its target is never touched
    }
    if (seen.st_uid != ::geteuid()) {
        refuse(path, "belongs to another user");
    }
    if (!S_ISREG(seen.st_mode)) {
        return KeyFile::Damaged;
    }
    Fd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) {
        if (errno == ENOENT) {
            return KeyFile::Missing;
        }
        if (errno == ELOOP || errno == EACCES || errno == EPERM) {
            return KeyFile::Damaged;
        }
        refuse(path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        refuse(path, std::string("cannot be examined: ") + std::strerror(errno));
    }
    seen = st;
    if (st.st_uid != ::geteuid()) {
        refuse(path, "belongs to another user");
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(n) ||
        !read_all(f.fd, out, n)) {
        return KeyFile::Damaged;
    }
    return KeyFile::Read;
}

// Writes a fresh key beside the key file and links it into place, so the key file is whole
// from the moment it exists: a kill or a full disk leaves no key file at all, never an empty
// one. False when another client put its key there first.
bool create_key_file(const std::string& path, const unsigned char* key, std::size_t n) {
    static std::atomic<unsigned> counter{0};
    const std::string temp =
        path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (f.fd < 0) {
        refuse(path, std::string("cannot be created: ") + std::strerror(errno));
    }
    if (!write_all(f.fd, key, n) || ::fsync(f.fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        refuse(path, std::string("cannot be written: ") + std::strerror(err));
    }
    // link(), unlike rename(), never replaces a key another client has just made.
    const bool placed = ::link(temp.c_str(), path.c_str()) == 0;
    const int err = errno;
    ::unlink(temp.c_str());
    if (!placed && err != EEXIST) {
        refuse(path, std::string("cannot be created: ") + std::strerror(err));
    }
    if (placed) {
        Fd folder{::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.fd >= 0) {
            ::fsync(folder.fd);
        }
    }
    return placed;
}

}  // namespace

const SodiumSecrets::Key& SodiumSecrets::key() {
    if (key_) {
        return *key_;
    }
    // libsodium starts (its choice of implementations, its random source) when a value is first
    // sealed or opened rather than with every client: most starts never touch the protected
    // file. Every use of the key comes through here first; starting twice is harmless.
    if (sodium_init() < 0) {
        throw SecretError("libsodium cannot start");
    }
    const std::string path = key_path();
    if (int err = make_folders(key_folder_, 0700); err != 0) {
        refuse(path, std::string("cannot be made: ") + std::strerror(err));
    }
    Key k{};
    // Clients of this user that find the key missing or damaged at the same moment repair it one
    // at a time: between judging a file and moving it aside another client could have put its
    // fresh key in that place, and the two would then seal with different keys. The lock is on
    // the folder itself, so no lock file is left behind.
    Fd folder_lock{::open(key_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder_lock.fd >= 0) {
        ::flock(folder_lock.fd, LOCK_EX);
    }
    // Each round either settles or sees another client's work (a key it made, a damaged file it
    // moved); a few rounds cover any such race.
    for (int round = 0; round < 4; ++round) {
        struct stat seen {};
        const KeyFile found = read_key_file(path, k.data(), k.size(), seen);
        if (found == KeyFile::Read) {
            key_ = k;
            sodium_memzero(k.data(), k.size());
            return *key_;
        }
        if (found == KeyFile::Damaged) {
            // Whatever it sealed is lost either way; kept aside, the file can still be examined.
            const int err = move_aside_damaged(path, seen, std::time(nullptr));
            if (err == ESTALE) {
                continue;  // another client has replaced it already: read theirs
            }
            if (err != 0 && err != ENOENT) {
                refuse(path,
                       std::string("is damaged and cannot be moved aside: ") + std::strerror(err));
            }
        }
        randombytes_buf(k.data(), k.size());
        const bool created = create_key_file(path, k.data(), k.size());
        if (created) {
            key_ = k;
            sodium_memzero(k.data(), k.size());
            return *key_;
        }
        sodium_memzero(k.data(), k.size());
    }
    refuse(path, "keeps changing under this client");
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
