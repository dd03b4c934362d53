#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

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

TEST_F(SodiumSecretsTest, PlantedLinkOrOpenKeyFileIsRefused) {
    std::string target = folder.file("elsewhere");
    std::ofstream(target) << "";
    SodiumSecrets linked(key_folder);
    ASSERT_EQ(::mkdir(folder.file("cfg").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(key_folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), linked.key_path().c_str()), 0);
    EXPECT_THROW(linked.protect(u"secret"), SecretError);
    EXPECT_EQ(std::ifstream(target).peek(), std::ifstream::traits_type::eof());  // untouched

    std::string open_folder = folder.file("open");
    SodiumSecrets first(open_folder);
    first.protect(u"x");
    ASSERT_EQ(::chmod(first.key_path().c_str(), 0644), 0);
    SodiumSecrets second(open_folder);
    EXPECT_THROW(second.protect(u"secret"), SecretError);
}

}  // namespace
}  // namespace qor
