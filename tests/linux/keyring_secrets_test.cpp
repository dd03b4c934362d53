// The remembered password in a real Secret Service (gnome-keyring-daemon on a private session
// bus), with the protected file as the fallback when no Secret Service answers.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/frmlogin.h"
#include "app/remembered_password.h"
#include "platform/linux/keyring/keyring_secrets.h"
#include "platform/linux/keyring/session_secrets.h"
#include "platform/linux/sodium_secrets.h"
#include "platform/linux/sqlite_store.h"
#include "private_keyring.h"
#include "temp_folder.h"

namespace qor {
namespace {

using linux_impl::KeyringSecrets;
using linux_impl::SecretServiceKeyring;
using linux_impl::SodiumSecrets;
using testing::PrivateKeyring;

// Generous: the daemon may be slow on a loaded machine, and the bound is not what is tested.
constexpr std::chrono::seconds kTestBound{20};
// Small, for the calls to a keyring that has stopped answering: only that they end is tested.
constexpr std::chrono::milliseconds kShortCallBound{200};

// One keyring for the whole suite: the keyring is reached through the process's shared session
// connection, which is made once, for the bus the environment names then.
class KeyringSecretsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keyring_bus = new PrivateKeyring(PrivateKeyring::With::Keyring);
        if (keyring_bus->skip_reason().empty()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring_bus->address().c_str(), 1);
        }
    }
    static void TearDownTestSuite() {
        delete keyring_bus;
        keyring_bus = nullptr;
    }
    void SetUp() override {
        if (!bus.skip_reason().empty()) {
            GTEST_SKIP() << bus.skip_reason();
        }
    }

    // A client run of its own: a fresh connection to the keyring.
    std::unique_ptr<KeyringSecrets> client_run(std::chrono::milliseconds call_bound = kTestBound) {
        return std::make_unique<KeyringSecrets>(file_form, [this, call_bound] {
            std::string why;
            auto keyring =
                SecretServiceKeyring::connect(bus.address(), kTestBound, call_bound, why);
            EXPECT_TRUE(keyring) << why;
            return keyring;
        });
    }

    void remember_in_store(const text& value) {
        store.create_key(RootKey::CurrentUser, kLoginKey);
        store.write(RootKey::CurrentUser, kLoginKey, u"username", text(u"alice"));
        store.write(RootKey::CurrentUser, kLoginKey, u"password", value);
    }
    std::optional<text> stored_password() {
        const auto v = store.read(RootKey::CurrentUser, kLoginKey, u"password");
        return v ? std::optional<text>(std::get<text>(*v)) : std::nullopt;
    }
    // Every byte the settings store and the key file have on disk.
    std::string config_bytes() const {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config.path())) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), {});
            }
        }
        return all;
    }

    static inline PrivateKeyring* keyring_bus = nullptr;
    PrivateKeyring& bus = *keyring_bus;
    testing::TempFolder config;
    SodiumSecrets file_form{config.path()};
    linux_impl::SqliteStore store{config.file("settings.db"), config.file("machine.db")};
};

TEST_F(KeyringSecretsTest, ThePasswordLivesInTheKeyringAndTheValueOnlyRefersToIt) {
    auto secrets = client_run();
    for (const text& secret : {text(u"pa55word"), text(u"密码 with spaces "), text(u"x")}) {
        SCOPED_TRACE(to_utf8(secret));
        const text kept = secrets->protect_for(u"alice", secret);
        EXPECT_TRUE(starts_with(kept, KeyringSecrets::prefix)) << to_utf8(kept);
        EXPECT_EQ(kept.find(secret), text::npos);
        EXPECT_EQ(secrets->unprotect(kept), secret);
        EXPECT_EQ(client_run()->unprotect(kept), secret);  // a later run
        EXPECT_FALSE(secrets->kept_in_older_form(kept));
    }
    // Each password kept is an item of its own.
    EXPECT_NE(secrets->protect(u"same"), secrets->protect(u"same"));
}

TEST_F(KeyringSecretsTest, ForgettingRemovesTheItemFromTheKeyring) {
    auto secrets = client_run();
    const text kept = secrets->protect_for(u"alice", u"secret");
    EXPECT_TRUE(secrets->forget(kept));
    // Gone for this run and every later one: opened, it is a lost password, not an unreachable
    // one.
    EXPECT_EQ(secrets->unprotect(kept), text());
    EXPECT_EQ(client_run()->unprotect(kept), text());

    // A value the store itself holds has nothing outside to forget, and still opens.
    const text sealed = file_form.protect(u"secret");
    EXPECT_FALSE(secrets->forget(sealed));
    EXPECT_EQ(secrets->unprotect(sealed), u"secret");
}

TEST_F(KeyringSecretsTest, AlteredReferencesOpenToNothing) {
    auto secrets = client_run();
    const text kept = secrets->protect_for(u"alice", u"secret");
    const text prefix(KeyringSecrets::prefix);
    // Not the form of a reference: nothing in the keyring is asked for or removed.
    for (const text& bad : {prefix, prefix + u"0123", kept + u"0", prefix + text(32, u'Z')}) {
        SCOPED_TRACE(to_utf8(bad));
        EXPECT_EQ(secrets->unprotect(bad), text());
        EXPECT_FALSE(secrets->forget(bad));
    }
    // A well-formed reference to no item.
    EXPECT_EQ(secrets->unprotect(prefix + text(32, u'0')), text());
    EXPECT_EQ(secrets->unprotect(kept), u"secret");
}

// An earlier version's value (the protected file form, or clear text from before that) is
// moved into the keyring at the first start that reads it, and only then.
TEST_F(KeyringSecretsTest, OlderFormsMoveIntoTheKeyringOnce) {
    const text password = u"Correct-Horse-42";
    struct Case {
        const char* what;
        text stored;
    };
    const Case cases[] = {{"protected file", file_form.protect(password)},
                          {"clear text", password}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remember_in_store(c.stored);
        auto first = client_run();
        EXPECT_TRUE(first->kept_in_older_form(c.stored));
        const auto restored = restore_remembered_password(store, *first, u"alice");
        EXPECT_EQ(restored.plain, password);
        EXPECT_FALSE(restored.lost);
        const auto moved = stored_password();
        ASSERT_TRUE(moved);
        EXPECT_TRUE(starts_with(*moved, KeyringSecrets::prefix)) << to_utf8(*moved);

        auto later = client_run();
        EXPECT_EQ(restore_remembered_password(store, *later, u"alice").plain, password);
        EXPECT_EQ(stored_password(), moved);  // once: the next start leaves it as it is
    }
}

TEST_F(KeyringSecretsTest, ThePasswordNeverReachesTheSettingsStoreFiles) {
    const std::string password = "Correct-Horse-42";
    remember_in_store(file_form.protect(from_utf8(password)));
    auto secrets = client_run();
    restore_remembered_password(store, *secrets, u"alice");
    remember_password(store, *secrets, u"alice", from_utf8(password));
    ASSERT_TRUE(starts_with(*stored_password(), KeyringSecrets::prefix));
    EXPECT_EQ(config_bytes().find(password), std::string::npos);
}

TEST_F(KeyringSecretsTest, RememberingAgainReplacesTheItemAndForgettingDropsTheReference) {
    auto secrets = client_run();
    store.create_key(RootKey::CurrentUser, kLoginKey);
    remember_password(store, *secrets, u"alice", u"first");
    const text first = *stored_password();
    remember_password(store, *secrets, u"alice", u"second");
    const text second = *stored_password();
    EXPECT_EQ(client_run()->unprotect(first), text());
    EXPECT_EQ(client_run()->unprotect(second), u"second");

    forget_remembered_password(store, *secrets);
    EXPECT_EQ(stored_password(), std::nullopt);
    EXPECT_EQ(client_run()->unprotect(second), text());
}

// The keyring daemon answers while the client connects, then stops answering (hung, or an
// unlock prompt that never comes): each call ends at its bound as the keyring being unavailable
// for that call, said on standard error, and no password is lost.
TEST_F(KeyringSecretsTest, AKeyringThatStopsAnsweringFailsEachCallAndLosesNothing) {
    auto secrets = client_run(kShortCallBound);
    const text in_keyring = secrets->protect_for(u"alice", u"kept-before");
    ASSERT_TRUE(starts_with(in_keyring, KeyringSecrets::prefix)) << to_utf8(in_keyring);
    const text older_form = file_form.protect(u"Correct-Horse-42");
    remember_in_store(older_form);

    struct Paused {
        const PrivateKeyring& bus;
        explicit Paused(const PrivateKeyring& b) : bus(b) { bus.pause_keyring(); }
        ~Paused() { bus.resume_keyring(); }
    };
    std::string said;
    {
        const Paused paused(bus);
        ::testing::internal::CaptureStderr();
        // Lookup: unreachable now, not lost.
        EXPECT_EQ(secrets->unprotect(in_keyring), std::nullopt);
        // Clear: the item stays, and so does the store's reference to it.
        EXPECT_FALSE(secrets->forget(in_keyring));
        // Store: the password is kept in the protected file instead.
        const text fallen_back = secrets->protect_for(u"alice", u"kept-during");
        EXPECT_TRUE(starts_with(fallen_back, SodiumSecrets::prefix)) << to_utf8(fallen_back);
        EXPECT_EQ(secrets->unprotect(fallen_back), u"kept-during");
        // Moving an earlier version's password into the keyring fails: the older form stays.
        const auto restored = restore_remembered_password(store, *secrets, u"alice");
        EXPECT_EQ(restored.plain, u"Correct-Horse-42");
        EXPECT_EQ(stored_password(), older_form);
        said = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
    EXPECT_NE(said.find("no answer within"), std::string::npos) << said;

    // Answering again, the keyring still holds what it held.
    EXPECT_EQ(secrets->unprotect(in_keyring), u"kept-before");
    EXPECT_EQ(client_run()->unprotect(in_keyring), u"kept-before");
}

// A bus on which nobody serves the Secret Service.
class NoSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.skip_reason().empty()) {
            GTEST_SKIP() << bus.skip_reason();
        }
    }
    PrivateKeyring bus{PrivateKeyring::With::NothingElse};
    testing::TempFolder config;
    SodiumSecrets file_form{config.path()};
};

TEST_F(NoSecretServiceTest, TheProtectedFileServesAndKeyringReferencesWaitForTheKeyring) {
    std::string why;
    EXPECT_EQ(SecretServiceKeyring::connect(bus.address(), kTestBound, kTestBound, why), nullptr);
    EXPECT_NE(why.find("Secret Service"), std::string::npos) << why;

    KeyringSecrets secrets(file_form, [] { return nullptr; });
    const text kept = secrets.protect_for(u"alice", u"secret");
    EXPECT_TRUE(starts_with(kept, SodiumSecrets::prefix));
    EXPECT_EQ(secrets.unprotect(kept), u"secret");
    EXPECT_FALSE(secrets.kept_in_older_form(kept));
    // Kept in a keyring this session does not offer: unreadable now, not lost.
    const text elsewhere = text(KeyringSecrets::prefix) + text(32, u'a');
    EXPECT_EQ(secrets.unprotect(elsewhere), std::nullopt);
    EXPECT_FALSE(secrets.forget(elsewhere));
}

// The programs' protector says once why it falls back, and serves from the file.
TEST_F(NoSecretServiceTest, TheSessionsProtectorFallsBackWithOneLine) {
    struct Env {
        const char* name;
        std::optional<std::string> before;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) {
                before = v;
            }
        }
        ~Env() {
            if (before) {
                ::setenv(name, before->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    };
    const Env bus_env("DBUS_SESSION_BUS_ADDRESS");
    const Env runtime_env("XDG_RUNTIME_DIR");
    struct Case {
        const char* what;
        std::string bus_address;  // empty: none
        const char* why;
    };
    const Case cases[] = {
        {"bus without a Secret Service", bus.address(), "Secret Service"},
        {"no session bus", "", "the session has no bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bus_address.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", c.bus_address.c_str(), 1);
        }
        ::setenv("XDG_RUNTIME_DIR", config.path().c_str(), 1);  // no bus socket in it

        ::testing::internal::CaptureStderr();
        const auto secrets = linux_impl::make_session_secrets(config.path());
        const text kept = secrets->protect_for(u"alice", u"secret");
        EXPECT_EQ(secrets->unprotect(kept), u"secret");
        EXPECT_EQ(secrets->unprotect(secrets->protect(u"again")), u"again");
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(starts_with(kept, SodiumSecrets::prefix));
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
}

// systemd's user bus is found in the runtime folder, whose path goes into the bus address
// escaped. A folder with a space, a percent sign and non-ASCII letters must still lead to the
// very socket there.
TEST(SessionBusAddressTest, RuntimeFolderWithUnusualNamesLeadsToItsSocket) {
    testing::TempFolder root;
    const std::string runtime = root.file("run 100%/用户");
    std::filesystem::create_directories(runtime);
    const std::string socket_path = runtime + "/bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof at.sun_path);
    socket_path.copy(at.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const char* const names[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    std::optional<std::string> before[2];
    for (int i = 0; i < 2; ++i) {
        if (const char* v = std::getenv(names[i])) {
            before[i] = v;
        }
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const auto address = SecretServiceKeyring::session_bus_address();
    for (int i = 0; i < 2; ++i) {
        if (before[i]) {
            ::setenv(names[i], before[i]->c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }

    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->find(' '), std::string::npos) << *address;
    // GIO reads the address back and connects to the socket it names.
    GError* error = nullptr;
    GIOStream* stream = g_dbus_address_get_stream_sync(address->c_str(), nullptr, nullptr, &error);
    EXPECT_NE(stream, nullptr) << *address << ": " << (error ? error->message : "");
    if (stream != nullptr) {
        g_object_unref(stream);
    }
    if (error != nullptr) {
        g_error_free(error);
    }
    ::close(listener);
}

}  // namespace
}  // namespace qor
