// Discovery, account check, line list and the banner pages, over HTTP.
#include <sstream>
#include <vector>

#include "backend/catalogue.h"
#include "backend/settings.h"
#include "backend_fixture.h"
#include "wire/digests.h"
#include "wire/transforms.h"

namespace qor::backend::test {
namespace {

// Keeps empty pieces between separators, but getline yields no trailing empty piece, e.g. "a|b|"
// gives two pieces and "" gives none.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string piece;
    while (std::getline(ss, piece, sep)) {
        out.push_back(piece);
    }
    return out;
}

// Token from login digests computed with empty digest settings, unlike the check code on the
// line-information page, which uses the deployment's settings.
std::string list_token(const std::string& user, const std::string& pass) {
    return to_utf8(login_digests(from_utf8(user), from_utf8(pass), {}).list_token);
}

using LoginPagesTest = BackendTest;

TEST_F(LoginPagesTest, DiscoveryNamesClientAddressReleaseAccountServerAndSwitch) {
    const Reply r = get(page("netcheckqor66"));
    ASSERT_EQ(r.status, 200);
    const auto fields = split(r.body, '|');
    ASSERT_EQ(fields.size(), 5u) << r.body;
    EXPECT_EQ(fields[0], "127.0.0.1-127.0.0.1");  // as the server sees us; bypass: its host
    // The release field is "latest version-update mode"; the fixture's defaults give 6.6 and 1,
    // which the next test replaces through settings.
    EXPECT_EQ(fields[1], "6.6-1");
    // The account server defaults to the test server's own address and the port it listens on.
    EXPECT_EQ(fields[2], "127.0.0.1:" + std::to_string(port()));
    EXPECT_EQ(fields[3], "(" + to_utf8(deployment().page_download) + ")");
    // The last field is the change-IP switch, set to 1 in the next test.
    EXPECT_EQ(fields[4], "2");
}

TEST_F(LoginPagesTest, DiscoveryFollowsReleaseAndSettings) {
    {
        // All settings are written in one transaction and committed before the request; the scope
        // closes this database handle before the page is asked.
        auto db = open_db();
        sqlite::Transaction tx(*db);
        set_setting(*db, kLatestVersion, "6.7");
        set_setting(*db, kUpdateMode, "3");
        set_setting(*db, kDownloadUrl, "http://127.0.0.1/new.exe");
        set_setting(*db, kAccountHost, "127.0.0.9:8000");
        set_setting(*db, kBypass, "10.1.2.3");
        set_setting(*db, kChangeIp, "1");
        tx.commit();
    }
    // Each setting traced to its field: the bypass becomes the second half of the address pair,
    // version and mode join as "6.7-3", and the download URL sits in parentheses.
    EXPECT_EQ(get(page("netcheckqor66")).body,
              "127.0.0.1-10.1.2.3|6.7-3|127.0.0.9:8000|(http://127.0.0.1/new.exe)|1");
}

TEST_F(LoginPagesTest, AccountCheckAnswersEachWordInEachLanguage) {
    struct Case {
        const char* user;
        const char* pass;
        Language lang;
        const char* expected;
    };
    // A wrong password, an unknown user, an empty password and a blocked account all give "error";
    // only expired and used-up accounts get their own word, the same in every language.
    const Case cases[] = {
        {"demo", "demo123", Language::simplified, "到期时间：2028-01-15 08:00 UTC"},
        {"demo", "demo123", Language::english, "Expires: 2028-01-15 08:00 UTC"},
        {"demo", "demo123", Language::traditional, "到期時間：2028-01-15 08:00 UTC"},
        {"trial", "trial123", Language::simplified, "免费测试帐户，到期时间：2027-01-16 08:00 UTC"},
        {"trial", "trial123", Language::english,
         "Free test account, expires: 2027-01-16 08:00 UTC"},
        {"trial", "trial123", Language::traditional,
         "免費測試帳戶，到期時間：2027-01-16 08:00 UTC"},
        {"demo", "wrong", Language::simplified, "error"},
        {"nobody", "demo123", Language::english, "error"},
        {"demo", "", Language::traditional, "error"},
        {"blocked", "blocked123", Language::simplified, "error"},
        {"expired", "expired123", Language::english, "expire"},
        {"usedup", "usedup123", Language::traditional, "useup"},
    };
    for (const auto& c : cases) {
        const Reply r =
            post(page("usercheckqor66", c.lang), {{"UserID", c.user}, {"Upassword", c.pass}});
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.expected) << c.user << " " << page_suffix(c.lang);
    }
}

TEST_F(LoginPagesTest, AccountCheckWithoutFieldsIsError) {
    // An empty form and a 300-character user name both fail with the same "error" body.
    EXPECT_EQ(post(page("usercheckqor66"), {}).body, "error");
    EXPECT_EQ(
        post(page("usercheckqor66"), {{"UserID", std::string(300, 'a')}, {"Upassword", "x"}}).body,
        "error");
}

// Both list pages take viewstr (the list token) and viewuser, joined by a doubled ampersand.
TEST_F(LoginPagesTest, LineListNeedsTheUsersOwnToken) {
    const std::string good = list_token("demo", "demo123");
    for (const char* list : {"vpnlistqor66", "flushvpnlistqor66"}) {
        const std::string base = page(list) + "?viewstr=";
        EXPECT_NE(get(base + good + "&&viewuser=demo").body, "") << list;
        // Another user's token, a wrong token, a missing user: nothing.
        EXPECT_EQ(get(base + list_token("single", "single123") + "&&viewuser=demo").body, "");
        // An empty body is the refusal for every case here, not an error status.
        EXPECT_EQ(get(base + "00000000&&viewuser=demo").body, "");
        EXPECT_EQ(get(base + good).body, "");
        EXPECT_EQ(get(page(list)).body, "");
    }
    // Accounts that may not log in get no list either.
    EXPECT_EQ(get(page("vpnlistqor66") + "?viewstr=" + list_token("expired", "expired123") +
                  "&&viewuser=expired")
                  .body,
              "");
}

// The list is INI text: a bracketed area header, then name=scrambled address,online rate,a further
// field,type code.
TEST_F(LoginPagesTest, LineListIsIniWithScrambledAddressesInEachLanguage) {
    const std::string query = "?viewstr=" + list_token("demo", "demo123") + "&&viewuser=demo";
    struct Case {
        Language lang;
        const char* first_area;
        const char* first_line;
    };
    const Case cases[] = {{Language::simplified, "[中转加速]", "上海中转1号"},
                          {Language::english, "[Relay acceleration]", "Shanghai relay 1"},
                          {Language::traditional, "[中轉加速]", "上海中轉1號"}};
    for (const auto& c : cases) {
        const Reply r = get(page("vpnlistqor66", c.lang) + query);
        ASSERT_EQ(r.status, 200);
        // Splitting on '\n' leaves the '\r' of each CRLF on its row, hence the "\r" in the
        // expectations.
        const auto rows = split(r.body, '\n');
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0], std::string(c.first_area) + "\r");
        const auto entry = split(rows[1], '=');
        ASSERT_EQ(entry.size(), 2u);
        EXPECT_EQ(entry[0], c.first_line);
        const auto fields = split(entry[1], ',');
        ASSERT_EQ(fields.size(), 4u);
        // The address reads back only through unscramble3 with the deployment's scramble settings.
        EXPECT_EQ(unscramble3(from_utf8(fields[0]), deployment().scramble), u"127.0.0.11");
        EXPECT_EQ(fields[1], "35%");
        EXPECT_EQ(fields[2], "1");
        EXPECT_EQ(fields[3], "2\r");
    }
}

// Checks all four areas and type codes 0 through 8, then that a line added to the catalogue shows
// on the next request without restarting the server.
TEST_F(LoginPagesTest, LineListShowsEveryAreaAndTypeAndFollowsCatalogueChanges) {
    const std::string path =
        page("vpnlistqor66") + "?viewstr=" + list_token("demo", "demo123") + "&&viewuser=demo";
    const std::string before = get(path).body;
    for (const char* area : {"[中转加速]", "[电信线路]", "[网通线路]", "[海外线路]"}) {
        EXPECT_NE(before.find(area), std::string::npos) << area;
    }
    for (int type = 0; type <= 8; ++type) {
        // The type code is the last field of an entry, so it is matched between a comma and the
        // CRLF.
        EXPECT_NE(before.find("," + std::to_string(type) + "\r\n"), std::string::npos) << type;
    }
    {
        auto db = open_db();
        // Added through a separately opened handle, which the scope closes before the list is
        // asked again.
        add_line(*db, Line{"海外线路", "新加坡", "Singapore", "", "127.0.0.44", "5%", 0, "1",
                           InfoMode::own, "", ""});
    }
    const std::string after = get(path).body;
    EXPECT_NE(after.find("新加坡="), std::string::npos);
}

// Three fixed banner pages answer with HTML; any other name under the same directory gets 404.
TEST_F(LoginPagesTest, BannerPagesAnswer) {
    for (const char* banner :
         {"/qorclient66/maintop.htm", "/qorclient66/news.htm", "/qorclient66/top.htm"}) {
        const Reply r = get(banner);
        EXPECT_EQ(r.status, 200) << banner;
        EXPECT_NE(r.body.find("<html>"), std::string::npos) << banner;
    }
    EXPECT_EQ(get("/qorclient66/other.htm").status, 404);
}

}  // namespace
}  // namespace qor::backend::test
