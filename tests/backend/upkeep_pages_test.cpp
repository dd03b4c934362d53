// Status reports (live sessions, the over-limit marker) and the expiry check.
#include "backend/live_sessions.h"
#include "backend_fixture.h"

namespace qor::backend::test {
namespace {

class UpkeepPagesTest : public BackendTest {
protected:
    Reply report(const std::string& user, const std::string& unique_id) const {
        return post(page("statuscheckqor66"), {{"serverip", "127.0.0.11"},
                                               {"userpeerip", "127.0.0.1"},
                                               {"clientip", "10.8.0.2"},
                                               {"uniqueid", unique_id},
                                               {"username", user},
                                               {"xmitdata", "1024"},
                                               {"recvdata", "4096"},
                                               {"onlinetime", "218000"}});
    }
    std::string marker() const { return to_utf8(deployment().over_limit_marker); }
};

TEST_F(UpkeepPagesTest, SessionsBeyondTheAllowedCountGetTheMarkerFirstComersKeepTheirPlace) {
    // "demo" may have two computers online.
    EXPECT_EQ(report("demo", "conn-a").body, "ok");
    advance(1);
    EXPECT_EQ(report("demo", "conn-b").body, "ok");
    advance(1);
    EXPECT_EQ(report("demo", "conn-c").body, marker());
    // Later reports of the first two stay fine; the third was dropped and is refused again.
    EXPECT_EQ(report("demo", "conn-a").body, "ok");
    EXPECT_EQ(report("demo", "conn-b").body, "ok");
    EXPECT_EQ(report("demo", "conn-c").body, marker());
    // Other accounts are counted on their own.
    EXPECT_EQ(report("single", "conn-x").body, "ok");
    EXPECT_EQ(report("single", "conn-y").body, marker());
}

TEST_F(UpkeepPagesTest, ReportsWithinOneMillisecondKeepTheirArrivalOrder) {
    // The ids sort against their arrival, and the clock does not move between the reports.
    EXPECT_EQ(report("demo", "conn-c").body, "ok");
    EXPECT_EQ(report("demo", "conn-b").body, "ok");
    EXPECT_EQ(report("demo", "conn-a").body, marker());
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(report("demo", "conn-c").body, "ok") << round;
        EXPECT_EQ(report("demo", "conn-b").body, "ok") << round;
        EXPECT_EQ(report("demo", "conn-a").body, marker()) << round;
    }
}

TEST_F(UpkeepPagesTest, ForgedReportCannotPushAComputerAlreadyOnlineOut) {
    EXPECT_EQ(report("single", "real-computer").body, "ok");
    // A report names no password: anyone may send one for the user name, in the same second,
    // with an id that sorts first.
    EXPECT_EQ(report("single", "0-forged").body, marker());
    EXPECT_EQ(report("single", "real-computer").body, "ok");
    EXPECT_EQ(report("single", "0-forged").body, marker());
}

TEST_F(UpkeepPagesTest, SessionsNotReportedForTheTtlNoLongerCount) {
    EXPECT_EQ(report("single", "old").body, "ok");
    advance(kDefaultSessionTtlSeconds - 1);
    EXPECT_EQ(report("single", "new").body, marker());
    advance(2);  // "old" last reported more than the TTL ago
    EXPECT_EQ(report("single", "new").body, "ok");
    EXPECT_EQ(report("single", "old").body, marker());
}

TEST_F(UpkeepPagesTest, StatusFromUnknownAccountOrWithoutIdIsError) {
    EXPECT_EQ(report("nobody", "conn-a").body, "error");
    EXPECT_EQ(report("demo", "").body, "error");
    EXPECT_EQ(post(page("statuscheckqor66"), {{"username", "demo"}}).body, "error");
}

TEST_F(UpkeepPagesTest, ExpiryCheckAnswersEachWordInEachLanguage) {
    struct Case {
        const char* user;
        const char* pass;
        Language lang;
        const char* expected;
    };
    const Case cases[] = {
        {"fewdays", "fewdays123", Language::simplified, "剩余天数:2"},
        {"fewdays", "fewdays123", Language::english, "remaind day:2"},
        {"fewdays", "fewdays123", Language::traditional, "剩餘天數:2"},
        {"demo", "demo123", Language::english, "remaind day:365"},
        {"expired", "expired123", Language::simplified, "expire"},
        {"usedup", "usedup123", Language::english, "useup"},
        {"blocked", "blocked123", Language::traditional, "error"},
        {"demo", "wrong", Language::simplified, "error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            post(page("datecheckqor66", c.lang), {{"UserID", c.user}, {"Upassword", c.pass}}).body,
            c.expected)
            << c.user << page_suffix(c.lang);
    }
}

TEST_F(UpkeepPagesTest, RemainingDaysCountAStartedDayAndEndInExpire) {
    const auto check = [this] {
        return post(page("datecheckqor66", Language::english),
                    {{"UserID", "fewdays"}, {"Upassword", "fewdays123"}})
            .body;
    };
    advance(86400 + 1);  // 1 day minus a second left
    EXPECT_EQ(check(), "remaind day:1");
    advance(86400 - 1);
    EXPECT_EQ(check(), "expire");
}

}  // namespace
}  // namespace qor::backend::test
