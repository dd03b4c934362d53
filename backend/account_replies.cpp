/*
 * Builds the reply strings about an account: the refusal word for a standing, the expiry label
 * with a UTC minute stamp, and the rounded-up count of days left, each label picked by language.
 */
#include "backend/account_replies.h"

#include <ctime>

namespace qor::backend {

namespace {

std::string utc_minutes(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // Formats the time as UTC to the minute, so expires_at 0 gives "1970-01-01 00:00".
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

}  // namespace

std::string refusal_word(AccountStanding standing) {
    switch (standing) {
        case AccountStanding::disabled:
            return "error";
        case AccountStanding::expired:
            return "expire";
        case AccountStanding::test_used_up:
            return "useup";
        case AccountStanding::good:
            break;
    }
    return {};
}

std::string account_text(Language lang, const Account& account) {
    const std::string label =
        account.free_test
            ? std::string(pick(lang, "免费测试帐户，到期时间：",
                               "Free test account, expires: ", "免費測試帳戶，到期時間："))
            : std::string(pick(lang, "到期时间：", "Expires: ", "到期時間："));
    return label + utc_minutes(account.expires_at) + " UTC";
}

std::string remaining_days_reply(Language lang, const Account& account, std::int64_t now) {
    constexpr std::int64_t day = 86400;
    const std::int64_t left = account.expires_at - now;
    // Partial days round up and a past or present expiry gives 0: 90000 seconds left is (90000 +
    // 86399) / 86400 = 2, and exactly 86400 is 1.
    const std::int64_t days = left <= 0 ? 0 : (left + day - 1) / day;
    return std::string(pick(lang, "剩余天数", "remaind day", "剩餘天數")) + ":" +
           std::to_string(days);
}

}  // namespace qor::backend
