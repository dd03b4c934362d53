// The remembered password with a keyring: moved there once from an older form, read back,
// replaced and forgotten through the login window.

#include "model_fixture.h"

namespace qor::test {
namespace {

class RememberedPasswordTest : public ModelTest {
protected:
    void remember(const text& value) {
        store.create_key(RootKey::CurrentUser, kLoginKey);
        store.write(RootKey::CurrentUser, kLoginKey, u"savepassword", std::uint32_t{1});
        store.write(RootKey::CurrentUser, kLoginKey, u"username", text(u" alice "));
        store.write(RootKey::CurrentUser, kLoginKey, u"password", value);
    }
    std::optional<text> stored_password() {
        const auto v = store.read(RootKey::CurrentUser, kLoginKey, u"password");
        return v ? std::optional<text>(std::get<text>(*v)) : std::nullopt;
    }
    // The login window of a fresh start, as far as its creation: the password field.
    text restored_password() {
        make_app();
        Tfrmmain main(*app);
        Tfrmlogin login(*app, main);
        login.FormCreate();
        return login.edt_pass.value();
    }

    sim::ReversingSecrets& secrets = host.secrets;
};

TEST_F(RememberedPasswordTest, OlderFormsMoveIntoTheKeyringOnce) {
    struct Case {
        const char* what;
        text stored;
    };
    const Case cases[] = {{"protected file", secrets.protect(u"secret")},
                          {"clear text", u"secret"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        secrets.keyring.clear();
        secrets.keyring_in_use = true;
        remember(c.stored);
        EXPECT_EQ(restored_password(), u"secret");
        const auto moved = stored_password();
        ASSERT_TRUE(moved);
        ASSERT_EQ(secrets.keyring.size(), 1u);
        EXPECT_EQ(secrets.keyring.begin()->first, *moved);
        EXPECT_EQ(secrets.keyring.begin()->second.secret, u"secret");
        EXPECT_EQ(secrets.keyring.begin()->second.account, u"alice");

        EXPECT_EQ(restored_password(), u"secret");
        EXPECT_EQ(stored_password(), moved);
        EXPECT_EQ(secrets.keyring.size(), 1u);
        EXPECT_TRUE(messages().empty());
    }
}

// Until the keyring has taken the password, the older form stays where it is and still opens.
TEST_F(RememberedPasswordTest, NothingMovesUntilTheKeyringTakesIt) {
    struct Case {
        const char* what;
        bool in_use, answers, refuses;
    };
    const Case cases[] = {
        {"no keyring", false, true, false},
        {"keyring silent", true, false, false},
        {"keyring refuses", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        secrets.keyring_in_use = c.in_use;
        secrets.keyring_answers = c.answers;
        secrets.keyring_refuses = c.refuses;
        const text sealed = secrets.protect(u"secret");
        remember(sealed);
        EXPECT_EQ(restored_password(), u"secret");
        EXPECT_EQ(stored_password(), sealed);
        EXPECT_TRUE(secrets.keyring.empty());
    }
}

// A keyring that does not answer this time has lost nothing: the field stays empty, nobody is
// told the password is gone, and the next start with the keyring reads it again.
TEST_F(RememberedPasswordTest, AKeyringThatDoesNotAnswerKeepsItsReferenceForLater) {
    secrets.keyring_in_use = true;
    const text kept = secrets.protect_for(u"alice", u"secret");
    remember(kept);
    secrets.keyring_answers = false;
    EXPECT_EQ(restored_password(), u"");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(stored_password(), kept);

    secrets.keyring_answers = true;
    EXPECT_EQ(restored_password(), u"secret");
}

TEST_F(RememberedPasswordTest, AnItemRemovedFromTheKeyringIsToldOnceAndDropped) {
    secrets.keyring_in_use = true;
    remember(secrets.protect_for(u"alice", u"secret"));
    secrets.keyring.clear();  // the user deleted it in the keyring's manager
    EXPECT_EQ(restored_password(), u"");
    EXPECT_EQ(restored_password(), u"");
    EXPECT_EQ(messages(),
              std::vector<text>{u"记住的密码无法读取（其密钥已损坏或已更换），请重新输入密码"});
    EXPECT_EQ(stored_password(), std::nullopt);
}

TEST_F(RememberedPasswordTest, RememberingAgainReplacesTheKeyringItem) {
    secrets.keyring_in_use = true;
    serve_happy_back_end();
    for (const char16_t* user : {u"alice", u" alice "}) {
        ASSERT_TRUE(start([user](Tfrmlogin& l) {
            l.chkpass.set_checked(true);
            type_and_login(l, user);
        }));
    }
    ASSERT_EQ(secrets.keyring.size(), 1u);
    EXPECT_EQ(secrets.keyring.begin()->first, stored_password());
    EXPECT_EQ(secrets.keyring.begin()->second.account, u"alice");
    EXPECT_EQ(restored_password(), u"secret");
}

// Logging in with the box unticked forgets the password: the keyring's copy goes and with it the
// reference. A password protected in the store itself stays there, unread while unticked.
TEST_F(RememberedPasswordTest, LoggingInWithoutRememberingForgetsTheKeyringCopy) {
    for (const bool keyring : {true, false}) {
        SCOPED_TRACE(keyring);
        secrets.keyring_in_use = keyring;
        const text kept = secrets.protect_for(u"alice", u"secret");
        remember(kept);
        serve_happy_back_end();
        ASSERT_TRUE(start([](Tfrmlogin& l) {
            EXPECT_TRUE(l.chkpass.checked());
            l.chkpass.click();
            l.btn_login.click();
        }));
        EXPECT_TRUE(secrets.keyring.empty());
        EXPECT_EQ(stored_password(), keyring ? std::nullopt : std::optional<text>(kept));
        EXPECT_EQ(restored_password(), u"");
    }
}

}  // namespace
}  // namespace qor::test
