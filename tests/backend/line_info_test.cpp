// Line information: the three answers, read back with the client's own unscramblers.
#include "backend_fixture.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor::backend::test {
namespace {

// Fixture for the line-information page: each request is a form post to the ipcheck page carrying
// the server address, the account, its password and a check code computed from that same account
// and password.
class LineInfoTest : public BackendTest {
protected:
    // Derives the check code in three steps: login digests from user and password, extended with
    // the link digests, then reduced to the code. Every step uses the deployment's digest
    // settings, so a code made for another password does not match the form, as the refusal test
    // shows.
    std::string check_code_for(const std::string& user, const std::string& pass) const {
        auto d = login_digests(from_utf8(user), from_utf8(pass), deployment().digests);
        add_link_digests(d, deployment().digests);
        return to_utf8(check_code(d, deployment().digests));
    }

    // Defaults to the demo account, so most cases vary only the server address.
    Reply ask(const std::string& server, const std::string& user = "demo",
              const std::string& pass = "demo123") const {
        return post(page("ipcheckqor66"), {{"serverip", server},
                                           {"username", user},
                                           {"Upassword", pass},
                                           {"checkcode", check_code_for(user, pass)}});
    }

    // The client's reading of a reply: split at a separator with empty pieces dropped.
    static std::vector<text> pieces(const text& reply, const text& sep) {
        std::vector<text> out;
        // split_keep_empty keeps empty pieces, e.g. a reply that starts with the separator yields
        // an empty first piece; dropping them makes the counts below count only real fields.
        for (auto& p : split_keep_empty(reply, sep)) {
            if (!p.empty()) {
                out.push_back(p);
            }
        }
        return out;
    }
};

TEST_F(LineInfoTest, OwnCredentialsLineAnswersTheMarker) {
    EXPECT_EQ(ask("127.0.0.13").body, to_utf8(deployment().own_credentials_marker));
}

TEST_F(LineInfoTest, HandedOutCredentialsRoundTripThroughTheClientUnscramblers) {
    struct Case {
        const char* server;
        const char16_t* user;
        const char16_t* pass;
    };
    // Two lines that hand out credentials: the user name comes back base64-encoded twice, the
    // password scrambled with the deployment's scramble settings.
    for (const Case c : {Case{"127.0.0.11", u"relay01", u"Rly01-pass"},
                         Case{"127.0.0.41", u"hk1user", u"Hk1-Secret"}}) {
        const text reply = from_utf8(ask(c.server).body);
        const auto parts = pieces(reply, deployment().separator_credentials);
        ASSERT_EQ(parts.size(), 2u) << to_utf8(reply);
        EXPECT_EQ(b64decode(b64decode(parts[0])), c.user);
        EXPECT_EQ(unscramble5(parts[1], deployment().scramble), c.pass);
    }
    // The password's filler is random: two answers differ, both decode the same.
    EXPECT_NE(ask("127.0.0.11").body, ask("127.0.0.11").body);
}

TEST_F(LineInfoTest, UserOnlyLineHandsOutADerivedNameAfterTheUserOnlySeparator) {
    struct Case {
        const char* server;
        const char* user;
        const char* pass;
        const char16_t* expected;
    };
    // Each line derives its name from the account name in its own form, as the expected values
    // show.
    for (const Case c : {Case{"127.0.0.12", "demo", "demo123", u"zj\\demo"},
                         Case{"127.0.0.42", "single", "single123", u"jp-single"}}) {
        const text reply = from_utf8(ask(c.server, c.user, c.pass).body);
        // The client first looks for the credentials separator and must not find a second field.
        ASSERT_LE(pieces(reply, deployment().separator_credentials).size(), 1u);
        const auto parts = pieces(reply, deployment().separator_user_only);
        ASSERT_EQ(parts.size(), 2u) << to_utf8(reply);
        // The derived name is the second piece, base64-encoded twice.
        EXPECT_EQ(b64decode(b64decode(parts[1])), c.expected);
    }
}

TEST_F(LineInfoTest, RefusesWrongPasswordCheckCodeLineOrAccountState) {
    // Failures are plain words: a wrong password and an unknown line give "error", and an expired
    // account gives "expire" even with its correct password.
    EXPECT_EQ(ask("127.0.0.11", "demo", "wrong").body, "error");
    EXPECT_EQ(ask("127.0.0.99").body, "error");
    EXPECT_EQ(ask("127.0.0.11", "expired", "expired123").body, "expire");
    // The check code is made for a different password while the form carries the right one, so the
    // code must match the submitted credentials.
    const Reply bad_code = post(page("ipcheckqor66"), {{"serverip", "127.0.0.11"},
                                                       {"username", "demo"},
                                                       {"Upassword", "demo123"},
                                                       {"checkcode", check_code_for("demo", "x")}});
    EXPECT_EQ(bad_code.body, "error");
    // A form holding only the server address has no user, password or code.
    EXPECT_EQ(post(page("ipcheckqor66"), {{"serverip", "127.0.0.11"}}).body, "error");
}

}  // namespace
}  // namespace qor::backend::test
