// Registration, top-up and password change, including a race for one card.
#include <thread>
#include <vector>

#include "backend/settings.h"
#include "backend_fixture.h"
#include "wire/digests.h"

namespace qor::backend::test {
namespace {

// Adds the two forms the client sends: a login against the English page, whose body is the account
// line the tests compare, and a top-up with a card number and its password.
class AccountSavesTest : public BackendTest {
protected:
    std::string login(const std::string& user, const std::string& pass) const {
        return post(page("usercheckqor66", Language::english),
                    {{"UserID", user}, {"Upassword", pass}})
            .body;
    }
    std::string top_up(const std::string& user, const std::string& pass, const std::string& card,
                       const std::string& card_pass) const {
        return post(page("reckon_new_saveqor66"), {{"UserID", user},
                                                   {"Upassword", pass},
                                                   {"mycardid", card},
                                                   {"mycardpass", card_pass}})
            .body;
    }
};

// Builds a complete registration form; tests vary only the name, password, confirmation and
// address, and leave the other contact fields empty.
httplib::Params registration(const std::string& user, const std::string& pass,
                             const std::string& confirm, const std::string& address) {
    return {{"UserID", user},  {"Upassword", pass},       {"Upassword2", confirm},
            {"User_True", ""}, {"User_Mobile", ""},       {"Email_Address", ""},
            {"User_QQ", ""},   {"User_Address", address}, {"usersid", "S-1-22-1-1000"}};
}

TEST_F(AccountSavesTest, RegistrationReplies) {
    const std::string path = page("user_self_new_saveqor66");
    EXPECT_EQ(post(path, registration("newuser", "secret1", "secret1", "上海市")).body, "ok");
    EXPECT_EQ(login("newuser", "secret1"), "Free test account, expires: 2027-01-16 08:00 UTC");
    // The same name twice gives "2", as does a name the demo data already holds.
    EXPECT_EQ(post(path, registration("newuser", "secret1", "secret1", "x")).body, "2");
    EXPECT_EQ(post(path, registration("demo", "secret1", "secret1", "x")).body, "2");
    // What the client's own checks refuse is refused here too.
    EXPECT_EQ(post(path, registration("bad_name", "secret1", "secret1", "x")).body, "0");
    // Each of these four fails one field check (name with an underscore, five-character password,
    // unequal confirmation, empty address) and gets "0".
    EXPECT_EQ(post(path, registration("short", "12345", "12345", "x")).body, "0");
    EXPECT_EQ(post(path, registration("differ", "secret1", "secret2", "x")).body, "0");
    EXPECT_EQ(post(path, registration("nocontact", "secret1", "secret1", "")).body, "0");
    {
        // The setting is written through a second connection and committed; without commit() the
        // transaction would not land and the server would still accept registrations.
        auto db = open_db();
        sqlite::Transaction tx(*db);
        set_setting(*db, kRegistration, "stopped");
        tx.commit();
    }
    // A form that passes every field check now gets "1", so that reply comes from the stopped
    // setting alone.
    EXPECT_EQ(post(path, registration("later", "secret1", "secret1", "x")).body, "1");
}

TEST_F(AccountSavesTest, TopUpReplies) {
    // Wrong password and unknown user share the reply "1"; the card-side failures that follow
    // (wrong card password, unknown or short number, spent card) share "2".
    EXPECT_EQ(top_up("demo", "wrong", "100000000000000001", "cardpass0001"), "1");
    EXPECT_EQ(top_up("nobody", "demo123", "100000000000000001", "cardpass0001"), "1");
    EXPECT_EQ(top_up("demo", "demo123", "100000000000000001", "wrongpass000"), "2");
    EXPECT_EQ(top_up("demo", "demo123", "199999999999999999", "cardpass0001"), "2");
    EXPECT_EQ(top_up("demo", "demo123", "1000000000000001", "cardpass0001"), "2");
    EXPECT_EQ(top_up("demo", "demo123", "100000000000000004", "cardpass0004"), "2");  // spent
    EXPECT_EQ(top_up("demo", "demo123", "100000000000000003", "cardpass0003"), "3");
    // An expired account comes back to life with the card's days counted from now.
    EXPECT_EQ(top_up("expired", "expired123", "100000000000000001", "cardpass0001"), "ok");
    EXPECT_EQ(login("expired", "expired123"), "Expires: 2027-02-14 08:00 UTC");
    // Card 1 was just used on the expired account, so a second use of it is refused.
    EXPECT_EQ(top_up("demo", "demo123", "100000000000000001", "cardpass0001"), "2");
    // A used-up test account becomes a paid one.
    EXPECT_EQ(top_up("usedup", "usedup123", "100000000000000002", "cardpass0002"), "ok");
    EXPECT_EQ(login("usedup", "usedup123"), "Expires: 2027-04-15 08:00 UTC");
}

TEST_F(AccountSavesTest, TwentyRacingTopUpsWithOneCardSucceedOnce) {
    // Sized up front so each thread writes only its own slot and no element moves while threads
    // run; the fixture's server has 24 threads, so all 20 posts can be handled at once.
    std::vector<Reply> replies(20);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        threads.emplace_back([&, i] {
            replies[i] = post(page("reckon_new_saveqor66"), {{"UserID", "demo"},
                                                             {"Upassword", "demo123"},
                                                             {"mycardid", "100000000000000001"},
                                                             {"mycardpass", "cardpass0001"}});
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    int ok = 0;
    for (const auto& r : replies) {
        // The comparison adds 1 only for an "ok" body; any other reply, including status 0 for no
        // answer, fails the next check.
        ok += r.body == "ok";
        EXPECT_TRUE(r.body == "ok" || r.body == "2") << r.status << " " << r.body;
    }
    EXPECT_EQ(ok, 1);
    // 365 days plus one card's 30, not more.
    EXPECT_EQ(login("demo", "demo123"), "Expires: 2028-02-14 08:00 UTC");
}

TEST_F(AccountSavesTest, PasswordChangeReplacesPasswordAndListToken) {
    const std::string path = page("mypass_saveqor66");
    const auto change = [&](const char* user, const char* old_pass, const char* new_pass,
                            const char* confirm) {
        return post(path, {{"UserID", user},
                           {"Upassword", old_pass},
                           {"Upassword1", new_pass},
                           {"Upassword2", confirm}})
            .body;
    };
    // Bad credentials give "1" and bad new passwords give "0", and neither changes the stored
    // password, so the "ok" change still starts from the old one.
    EXPECT_EQ(change("demo", "wrong", "newpass1", "newpass1"), "1");
    EXPECT_EQ(change("nobody", "demo123", "newpass1", "newpass1"), "1");
    EXPECT_EQ(change("demo", "demo123", "short", "short"), "0");
    EXPECT_EQ(change("demo", "demo123", "newpass1", "newpass2"), "0");
    EXPECT_EQ(change("demo", "demo123", "newpass1", "newpass1"), "ok");
    EXPECT_EQ(login("demo", "demo123"), "error");
    EXPECT_EQ(login("demo", "newpass1"), "Expires: 2028-01-15 08:00 UTC");
    // The list token is derived from user and password, so after the change a token built from the
    // old password gets an empty list and one from the new password does not.
    const auto token = [](const char* pass) {
        return to_utf8(login_digests(u"demo", from_utf8(pass), {}).list_token);
    };
    const std::string list = page("vpnlistqor66") + "?viewstr=";
    EXPECT_EQ(get(list + token("demo123") + "&&viewuser=demo").body, "");
    EXPECT_NE(get(list + token("newpass1") + "&&viewuser=demo").body, "");
}

}  // namespace
}  // namespace qor::backend::test
