// The status report, the expiry check and the version notice on the virtual clock.

#include <gtest/gtest.h>

#include "connection/session_upkeep.h"
#include "connection/upkeep_texts.h"
#include "connection_fixture.h"

namespace qor::test {
namespace {

namespace texts = upkeep_texts;

// The status report posts to the primary account host acct1; the failover test below shows it
// moving to acct2.
constexpr const char* kStatusUrl = "http://acct1/sysadmin/useradmin/statuscheckqor66.php";
// Virtual-clock intervals of the status report timer and of the expiry check timer, in
// milliseconds.
constexpr std::uint64_t kStatusMs = 218000;
constexpr std::uint64_t kDateMs = 900000;

// The suffix follows the session language in these tests: "_en", "_tw" or none.
std::string date_url(const std::string& host, const std::string& suffix) {
    return "http://" + host + "/sysadmin/useradmin/datecheckqor66" + suffix + ".php";
}

// The value of `name` in a logged "POST url a=1&b=2" line; nullopt without the field.
std::optional<std::string> field(const std::string& line, const std::string& name) {
    // Starting the search at 5 skips the space after "POST", so body is the space that ends the
    // URL.
    const std::size_t body = line.find(' ', 5);
    std::size_t at = line.find(name + "=", body);
    // A match counts only after a space or '&', so looking up "id" cannot hit the tail of
    // "uniqueid=".
    while (at != std::string::npos && line[at - 1] != ' ' && line[at - 1] != '&') {
        at = line.find(name + "=", at + 1);
    }
    if (at == std::string::npos) {
        return std::nullopt;
    }
    at += name.size() + 1;
    // For the last field find returns npos, and substr then takes the rest of the line.
    return line.substr(at, line.find('&', at) - at);
}

class UpkeepTest : public ConnectionTest {
protected:
    UpkeepTest() {
        // This address is expected back as the report's userpeerip field.
        app->session.client_ip = u"203.0.113.9";
        app->session.account_host_alt = u"acct2";
        // Only these six characters are converted for the traditional language; the expected
        // traditional texts keep every other character unchanged.
        for (const auto& [simplified, traditional_form] : {std::pair{u'数', u'數'},
                                                           {u'帐', u'帳'},
                                                           {u'户', u'戶'},
                                                           {u'为', u'為'},
                                                           {u'请', u'請'},
                                                           {u'时', u'時'}}) {
            traditional.add(simplified, traditional_form);
        }
    }
    // Connects hk2 with credentials handed out by the back end, so both checks run.
    void connect_handed_out() {
        // The line-info reply carries the user name base64-encoded twice, then the separator, then
        // the password scrambled with chain 5 and a filler of h 'x' characters.
        http.posts[kLineInfoUrl] =
            to_utf8(b64encode(b64encode(u"u1")) + deployment.separator_credentials +
                    scramble5(u"p1", deployment.scramble, text(deployment.scramble.h, u'x')));
        connect_line(u"hk2");
        ASSERT_TRUE(app->connection.vpn_connected);
        ASSERT_TRUE(window->statuscheck.enabled());
        // Clearing the log leaves posts_to to count only requests made after the connection came
        // up.
        http.log.clear();
    }
    std::vector<std::string> posts_to(const std::string& url) const {
        std::vector<std::string> out;
        for (const auto& line : http.log) {
            // rfind at position 0 is a prefix test; the trailing space stops one URL from matching
            // a longer URL that starts with it.
            if (line.rfind("POST " + url + " ", 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }
    std::vector<std::pair<text, text>> balloons_titled(const TextPair& title) const {
        std::vector<std::pair<text, text>> out;
        for (const auto& b : toolkit.balloons) {
            // A balloon matches its title in either language.
            if (b.first == title.en || b.first == title.zh) {
                out.push_back(b);
            }
        }
        return out;
    }
};

TEST_F(UpkeepTest, StatusReportSendsTheConnectionOneIntervalAfterItCameUp) {
    // The tick is taken before connecting, so onlinetime is expected to count from the click,
    // within one unit.
    const std::uint64_t clicked = loop.tick_count();
    connect_handed_out();
    // One millisecond short of the interval nothing is sent; the last millisecond triggers exactly
    // one report.
    loop.advance(kStatusMs - 1);
    EXPECT_TRUE(posts_to(kStatusUrl).empty());
    loop.advance(1);
    const auto sent = posts_to(kStatusUrl);
    ASSERT_EQ(1u, sent.size());
    const std::string& line = sent[0];
    // Traffic counters are read from the same simulated dial and compared as decimal strings.
    const auto stats = dialup.GetPerfStats(app->connection.ras_handle);
    ASSERT_TRUE(stats);
    EXPECT_EQ("10.0.0.2", field(line, "serverip"));
    EXPECT_EQ("203.0.113.9", field(line, "userpeerip"));
    EXPECT_EQ("172.16.0.2", field(line, "clientip"));
    EXPECT_EQ(to_utf8(app->connection.unique_id), field(line, "uniqueid"));
    EXPECT_FALSE(app->connection.unique_id.empty());
    EXPECT_EQ("bob", field(line, "username"));
    EXPECT_EQ(std::to_string(stats->BytesXmited), field(line, "xmitdata"));
    EXPECT_EQ(std::to_string(stats->BytesRcved), field(line, "recvdata"));
    EXPECT_GT(stats->BytesXmited, 0u);
    const long long online = std::stoll(field(line, "onlinetime").value_or("0"));
    EXPECT_NEAR(static_cast<double>(loop.tick_count() - clicked), static_cast<double>(online), 1.0);
    // The fields in the order the page reads them.
    EXPECT_LT(line.find("serverip="), line.find("userpeerip="));
    EXPECT_LT(line.find("userpeerip="), line.find("clientip="));
    EXPECT_LT(line.find("username="), line.find("xmitdata="));
    EXPECT_LT(line.find("recvdata="), line.find("onlinetime="));
    // The report uses a 2000 ms read timeout.
    EXPECT_EQ(2000, http.last_read_timeout_ms);
    // An ordinary reply changes nothing.
    EXPECT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(window->statuscheck.enabled());
}

TEST_F(UpkeepTest, StatusReportReadsTheServerAddressFromTheEntryWhileItExists) {
    connect_handed_out();
    // The connected step deletes the entry; one that is still there names the server.
    RasEntry kept;
    kept.LocalPhoneNumber = u"vpn.example.net";
    ASSERT_EQ(0, dialup.PutAllEntryProps(app->connection.entry_name, kept));
    loop.advance(kStatusMs);
    const auto sent = posts_to(kStatusUrl);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("vpn.example.net", field(sent[0], "serverip"));
    EXPECT_EQ(u"vpn.example.net", app->connection.server_ip);
}

TEST_F(UpkeepTest, StatusReportSendsNothingWhileTheDialIsNotConnected) {
    connect_handed_out();
    // The timer is disabled and the dial dropped, then the handler is called directly, so it runs
    // once regardless of the clock and finds no connected dial.
    window->statuscheck.set_enabled(false);
    dialup.drop(app->connection.ras_handle);
    window->subsystems.upkeep->statuscheckTimer();
    EXPECT_TRUE(posts_to(kStatusUrl).empty());
}

TEST_F(UpkeepTest, OverLimitMarkerDisconnectsAndTellsTheUser) {
    connect_handed_out();
    http.posts[kStatusUrl] = "over";  // anything but the marker
    loop.advance(kStatusMs);
    EXPECT_TRUE(app->connection.vpn_connected);
    EXPECT_TRUE(toolkit.messages.empty());

    http.posts[kStatusUrl] = to_utf8(deployment.over_limit_marker);
    // Each caption of the status label with the number of boxes shown by then.
    std::vector<std::pair<text, std::size_t>> captions;
    // Records each status label caption together with how many boxes had been shown, to prove the
    // label changed before the box appeared.
    window->statuslabel.on_changed = [&](Control&) {
        captions.emplace_back(window->statuslabel.caption(), toolkit.messages.size());
    };
    loop.advance(kStatusMs);
    EXPECT_FALSE(app->connection.vpn_connected);
    EXPECT_EQ(0u, dialup.connection_count());
    EXPECT_FALSE(window->statuscheck.enabled());
    EXPECT_FALSE(window->datecheck.enabled());
    EXPECT_EQ(texts::kDisconnected.en, status());
    ASSERT_EQ(std::vector<text>{texts::kOverLimit.en}, messages());
    EXPECT_EQ(app->title, toolkit.messages[0].caption);
    // The label reads "Disconnected" before the box is shown.
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(text(texts::kDisconnected.en), captions.back().first);
    EXPECT_EQ(0u, captions.back().second);
}

TEST_F(UpkeepTest, FailedStatusReportIsSilentAndTheTimerKeepsRunning) {
    connect_handed_out();
    // No reply is set for the status URL. Two intervals still give two posts and nothing is shown
    // to the user.
    loop.advance(kStatusMs * 2);
    EXPECT_EQ(2u, posts_to(kStatusUrl).size());
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_TRUE(window->statuscheck.enabled());
    EXPECT_TRUE(app->connection.vpn_connected);
}

TEST_F(UpkeepTest, ExpiryRepliesEndTheConnectionWithTheirMessage) {
    struct Case {
        const char* reply;
        std::int32_t lang;
        const char* suffix;
        text label;
        text message;
    };
    const Case cases[] = {
        {"expire", kLangEnglish, "_en", texts::kDisconnected.en, texts::kExpired.en},
        {"useup", kLangEnglish, "_en", texts::kDisconnected.en, texts::kUsedUp.en},
        {"error", kLangEnglish, "_en", texts::kDisconnected.en, texts::kAccountError.en},
        {"expire", 1, "", texts::kDisconnected.zh, texts::kExpired.zh},
        {"useup", kLangTraditional, "_tw", texts::kDisconnected.zh,
         u"此帳戶免费测试時间已经用完，請注册正式帳戶"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + std::string(c.suffix));
        // English is restored and earlier replies and messages cleared before each connect, so no
        // case leaks into the next.
        app->session.lang_code = kLangEnglish;
        http.posts.clear();
        toolkit.messages.clear();
        connect_handed_out();
        // The language is switched only after connecting, so the check picks its URL suffix and
        // its texts at tick time.
        app->session.lang_code = c.lang;
        http.posts[date_url("acct1", c.suffix)] = c.reply;
        loop.advance(kDateMs);
        EXPECT_FALSE(app->connection.vpn_connected);
        EXPECT_FALSE(window->datecheck.enabled());
        EXPECT_EQ(c.label, status());
        EXPECT_EQ(std::vector<text>{c.message}, messages());
        const auto sent = posts_to(date_url("acct1", c.suffix));
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("bob", field(sent[0], "UserID"));
        // The check posts the connection's user name and password as UserID and Upassword.
        EXPECT_EQ("pw", field(sent[0], "Upassword"));
    }
}

TEST_F(UpkeepTest, RemainingDaysBalloonOnlyForFewDaysAndTwicePerConnection) {
    struct Case {
        std::int32_t lang;
        const char* suffix;
        const char* reply;
        std::size_t balloons;  // over three ticks
        text text_of_first;
    };
    // A balloon needs a day count of at most 3 (3 and 1 show, 4 does not) and a numeric value. The
    // label must be in the session's language and script; the English label matches regardless of
    // case.
    const Case cases[] = {
        {kLangEnglish, "_en", "remaind day:3", 2,
         u"Your Account remaind day:3day,please top up in time"},
        {kLangEnglish, "_en", "Remaind Day:1", 2,
         u"Your Account remaind day:1day,please top up in time"},
        {kLangEnglish, "_en", "remaind day:4", 0, u""},
        {kLangEnglish, "_en", "remaind day:x", 0, u""},
        {kLangEnglish, "_en", "remaind day", 0, u""},
        {kLangEnglish, "_en", "剩余天数:2", 0, u""},  // another language's label
        {1, "", "剩余天数:2", 2, u"您的帐户剩余天数为2天，请及时充值"},
        {kLangTraditional, "_tw", "剩余天數:2", 2, u"您的帳戶剩余天數為2天，請及時充值"},
        {kLangTraditional, "_tw", "剩余天数:2", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply + std::string(c.suffix));
        app->session.lang_code = kLangEnglish;
        http.posts.clear();
        toolkit.balloons.clear();
        connect_handed_out();
        app->session.lang_code = c.lang;
        http.posts[date_url("acct1", c.suffix)] = c.reply;
        // Three expiry intervals pass, yet at most two balloons appear, and expiry_notice_count
        // must equal the number shown.
        loop.advance(kDateMs * 3);
        EXPECT_TRUE(app->connection.vpn_connected);
        const auto shown = balloons_titled(texts::kExpiryTitle);
        ASSERT_EQ(c.balloons, shown.size());
        EXPECT_EQ(static_cast<std::int32_t>(c.balloons), app->expiry_notice_count);
        if (!shown.empty()) {
            EXPECT_EQ(c.text_of_first, shown[0].second);
            EXPECT_EQ(c.lang == kLangEnglish ? texts::kExpiryTitle.en : texts::kExpiryTitle.zh,
                      shown[0].first);
        }
        // Disconnecting ends the connection, and each following case expects a count of its own,
        // so the notice count starts over per connection.
        window->btn_disconn.click();
    }
}

TEST_F(UpkeepTest, AlternateAccountHostTakesOverWhenThePrimaryFails) {
    connect_handed_out();
    // Only acct2 answers, so each host gets one post and account_host switches to acct2.
    http.posts[date_url("acct2", "_en")] = "remaind day:9";
    loop.advance(kDateMs);
    EXPECT_EQ(1u, posts_to(date_url("acct1", "_en")).size());
    EXPECT_EQ(1u, posts_to(date_url("acct2", "_en")).size());
    EXPECT_EQ(u"acct2", app->session.account_host);
    // Every later request goes to the alternate, the status report too.
    http.log.clear();
    loop.advance(kStatusMs);
    EXPECT_TRUE(posts_to(kStatusUrl).empty());
    EXPECT_EQ(1u, posts_to("http://acct2/sysadmin/useradmin/statuscheckqor66.php").size());
}

TEST_F(UpkeepTest, BothAccountHostsFailingEndsTheTickSilently) {
    connect_handed_out();
    // Neither host answers: one post each, account_host stays acct1, no box is shown and the check
    // timer keeps running.
    loop.advance(kDateMs);
    EXPECT_EQ(1u, posts_to(date_url("acct1", "_en")).size());
    EXPECT_EQ(1u, posts_to(date_url("acct2", "_en")).size());
    EXPECT_EQ(u"acct1", app->session.account_host);
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_TRUE(window->datecheck.enabled());
}

TEST_F(UpkeepTest, OwnCredentialsSendNeitherReportNorCheck) {
    // hk1 uses the user's own credentials. After one expiry interval, which also spans four status
    // intervals, no HTTP request at all is logged.
    connect_line(u"hk1");
    ASSERT_TRUE(app->connection.vpn_connected);
    ASSERT_TRUE(app->connection.own_credentials);
    http.log.clear();
    loop.advance(kDateMs);
    EXPECT_TRUE(http.log.empty());
}

TEST_F(UpkeepTest, VersionBalloonAtTheFirstTwoTicksAndTheTimerStopsAtTheThird) {
    // 6.7 counts as newer than the running version and 6.6 does not. Each round resets the counter
    // and re-enables the timer, and the timer fires every 15000 ms.
    for (const char* version : {"6.7", "6.6"}) {
        SCOPED_TRACE(version);
        toolkit.balloons.clear();
        app->session.latest_version = from_utf8(version);
        app->session.version_notice_count = 0;
        window->vercheck.set_enabled(true);
        const bool newer = std::string(version) == "6.7";
        loop.advance(15000);
        EXPECT_EQ(newer ? 1u : 0u, balloons_titled(texts::kUpdateTitle).size());
        loop.advance(15000);
        EXPECT_EQ(newer ? 2u : 0u, balloons_titled(texts::kUpdateTitle).size());
        EXPECT_TRUE(window->vercheck.enabled());
        // The third tick disables the timer whether or not balloons were shown, with the counter
        // at 2 either way.
        loop.advance(15000);
        EXPECT_EQ(2, app->session.version_notice_count);
        EXPECT_FALSE(window->vercheck.enabled());
        if (newer) {
            EXPECT_EQ(texts::kUpdate.en, toolkit.balloons[0].second);
        }
    }
}

}  // namespace
}  // namespace qor::test
