#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/linux/sodium_secrets.h"
#include "temp_folder.h"

namespace qor {
namespace {

using linux_impl::SodiumSecrets;

class SodiumSecretsTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::string key_folder = folder.file("cfg/qorclient");
};

TEST_F(SodiumSecretsTest, RoundTripsAndHidesTheSecret) {
    SodiumSecrets secrets(key_folder);
    for (text secret : {text(u"p@ss word"), text(u"密码"), text()}) {
        text sealed = secrets.protect(secret);
        EXPECT_TRUE(starts_with(sealed, SodiumSecrets::prefix));
        if (!secret.empty()) {
            EXPECT_EQ(sealed.find(secret), text::npos);
        }
        EXPECT_EQ(secrets.unprotect(sealed), secret);
        EXPECT_EQ(SodiumSecrets(key_folder).unprotect(sealed), secret);  // a later run
    }
    EXPECT_NE(secrets.protect(u"same"), secrets.protect(u"same"));  // a fresh nonce each time
}

TEST_F(SodiumSecretsTest, ValuesNotInProtectedFormPassThrough) {
    SodiumSecrets secrets(key_folder);
    EXPECT_EQ(secrets.unprotect(u"plain old password"), u"plain old password");
    EXPECT_EQ(secrets.unprotect(u""), u"");
}

TEST_F(SodiumSecretsTest, AlteredOrForeignValuesFailClosed) {
    SodiumSecrets secrets(key_folder);
    text sealed = secrets.protect(u"secret");
    text flipped = sealed;
    flipped[SodiumSecrets::prefix.size() + 30] ^= 1;
    text prefix(SodiumSecrets::prefix);
    for (const text& bad : {flipped, sealed.substr(0, sealed.size() - 4), prefix + u"!!notbase64",
                            prefix + u"AAAA", prefix}) {
        EXPECT_EQ(secrets.unprotect(bad), u"") << to_utf8(bad);
    }
    SodiumSecrets other_user(folder.file("other"));
    EXPECT_EQ(other_user.unprotect(sealed), u"");
}

TEST_F(SodiumSecretsTest, KeyFileIsOwnerOnly) {
    SodiumSecrets secrets(key_folder);
    secrets.protect(u"x");
    struct stat st {};
    ASSERT_EQ(::lstat(secrets.key_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

// What a crash, a full disk, a careless copy or a planted link can leave at the key's place.
struct KeyDamage {
    const char* name;
    std::function<void(const std::string& key_path, const std::string& elsewhere)> damage;
};

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> damaged_copies(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename().string().rfind("secret.key.damaged-", 0) == 0) {
            out.push_back(e.path().string());
        }
    }
    return out;
}

const KeyDamage key_damage[] = {
    {"empty", [](const std::string& key, const std::string&) { write_file(key, ""); }},
    {"short", [](const std::string& key,
                 const std::string&) { write_file(key, read_whole(key).substr(0, 7)); }},
    {"open to others",
     [](const std::string& key, const std::string&) { ::chmod(key.c_str(), 0644); }},
    {"link to a good key elsewhere",
     [](const std::string& key, const std::string& elsewhere) {
         write_file(elsewhere, read_whole(key));
         ::chmod(elsewhere.c_str(), 0600);
         ::unlink(key.c_str());
         ::symlink(elsewhere.c_str(), key.c_str());
     }},
    {"random bytes",
     [](const std::string& key, const std::string&) {
         std::string noise(1000, '\0');
         randombytes_buf(noise.data(), noise.size());
         write_file(key, noise);
     }},
    {"a FIFO",
     [](const std::string& key, const std::string&) {
         ::unlink(key.c_str());
         ::mkfifo(key.c_str(), 0600);
     }},
};

// A damaged key never stops the client: it is moved aside as found, the value it sealed reads
// empty (the login says so), and a fresh key works from then on and across runs.
TEST_F(SodiumSecretsTest, DamagedKeyIsMovedAsideAndReplaced) {
    for (const auto& c : key_damage) {
        SCOPED_TRACE(c.name);
        testing::TempFolder run;
        const std::string key_folder = run.file("cfg/qorclient");
        const std::string elsewhere = run.file("elsewhere.key");
        SodiumSecrets first(key_folder);
        const text sealed = first.protect(u"secret");
        const std::string path = first.key_path();
        c.damage(path, elsewhere);
        struct stat damaged {};
        ASSERT_EQ(::lstat(path.c_str(), &damaged), 0);

        SodiumSecrets second(key_folder);
        EXPECT_EQ(second.unprotect(sealed), u"");

        const auto copies = damaged_copies(key_folder);
        ASSERT_EQ(copies.size(), 1u);
        struct stat kept {};
        ASSERT_EQ(::lstat(copies[0].c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, damaged.st_ino);  // the very file, renamed, not a copy
        struct stat fresh {};
        ASSERT_EQ(::lstat(path.c_str(), &fresh), 0);
        EXPECT_TRUE(S_ISREG(fresh.st_mode));
        EXPECT_EQ(fresh.st_mode & 0777, 0600u);
        EXPECT_EQ(fresh.st_size, 32);
        const text resealed = second.protect(u"new secret");
        EXPECT_EQ(SodiumSecrets(key_folder).unprotect(resealed), u"new secret");
        EXPECT_EQ(damaged_copies(key_folder).size(), 1u);  // moved once, not at every start
        if (S_ISLNK(damaged.st_mode)) {
            EXPECT_EQ(read_whole(elsewhere).size(), 32u);  // the link's target is untouched
        }
    }
}

TEST_F(SodiumSecretsTest, DamagedCopiesAreNeverOverwritten) {
    SodiumSecrets first(key_folder);
    first.protect(u"x");
    for (int i = 0; i < 3; ++i) {
        write_file(first.key_path(), "broken " + std::to_string(i));
        SodiumSecrets(key_folder).protect(u"x");
    }
    std::set<std::string> contents;
    for (const auto& copy : damaged_copies(key_folder)) {
        contents.insert(read_whole(copy));
    }
    EXPECT_EQ(contents, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));
}

// Clients starting together over one damaged key agree on the fresh key: neither moves aside
// the key the other has just made.
TEST_F(SodiumSecretsTest, ClientsRepairingTogetherShareOneFreshKey) {
    SodiumSecrets first(key_folder);
    first.protect(u"x");
    for (int round = 0; round < 20; ++round) {
        write_file(first.key_path(), "");
        SodiumSecrets a(key_folder);
        SodiumSecrets b(key_folder);
        text from_a;
        text from_b;
        std::thread ta([&] { from_a = a.protect(u"a"); });
        std::thread tb([&] { from_b = b.protect(u"b"); });
        ta.join();
        tb.join();
        ASSERT_EQ(a.unprotect(from_b), u"b") << round;
        ASSERT_EQ(b.unprotect(from_a), u"a") << round;
    }
}

// The key file is whole from the moment it has its name: the fresh key is written beside it
// and linked into place, and nothing of the attempt is left behind.
TEST_F(SodiumSecretsTest, FreshKeyLeavesOnlyTheKeyFile) {
    SodiumSecrets secrets(key_folder);
    secrets.protect(u"x");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(key_folder)) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"secret.key"});
}

}  // namespace
}  // namespace qor
